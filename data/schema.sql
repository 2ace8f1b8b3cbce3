-- The library database delivered beside the program as data/data.db.
-- The program only reads and changes rows; it never creates tables or this file.
PRAGMA page_size = 1024;
PRAGMA encoding = 'UTF-8';

BEGIN TRANSACTION;

-- Settings: 1 = login password digest (MD5, 32 lower-case hex digits),
-- 2 = number of threads working at the same time (3 to 100).
CREATE TABLE srs_config (
  cfg_type INTEGER PRIMARY KEY,
  cfg_value VARCHAR (500)
);
CREATE UNIQUE INDEX idx_srs_config ON srs_config (cfg_type);

CREATE TABLE srs_app_group (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  group_name VARCHAR (50) NOT NULL
);
CREATE UNIQUE INDEX idx_srs_app_group ON srs_app_group (group_name);

-- One row per imported APK file; group_id 0 = in no group (not a foreign key).
CREATE TABLE srs_app (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  group_id INTEGER NOT NULL,
  apk_name VARCHAR (255) NOT NULL,
  app_name VARCHAR (50) NOT NULL,
  version VARCHAR (30) NOT NULL,
  package VARCHAR (50) NOT NULL
);
CREATE INDEX idx_srs_app_group_id ON srs_app (group_id);
CREATE UNIQUE INDEX idx_srs_apk ON srs_app (apk_name);

-- One row per imported file or folder; filesize is the display text ("0" for a folder).
CREATE TABLE srs_file (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  filename VARCHAR (300) UNIQUE,
  filesize VARCHAR (30) NOT NULL
);

-- Tablet numbers given by hand, by adb serial; two tablets may share a number.
CREATE TABLE srs_device_config (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  deviceid VARCHAR( 100 ) UNIQUE,
  device_no INTEGER
);
CREATE INDEX idx_srs_device_config_no ON srs_device_config (device_no);

-- The default password 416203 and the thread count.
INSERT INTO srs_config (cfg_type, cfg_value) VALUES (1, '9561dccd3b6d9ac7dce360c0a273f332');
INSERT INTO srs_config (cfg_type, cfg_value) VALUES (2, '100');

COMMIT;

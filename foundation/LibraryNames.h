#pragma once
// The libraries' naming rules: the name an APK bears in the app library, and the
// kind of a library file by its extension (which picks its icon). Stateless.
#include <QString>

// Name of an APK in the app library: "game.apk" -> "[game].apk", "notes" -> "[notes]",
// "a.apk.apk" -> "[a].apk" (the part before the first occurrence of the extension).
QString MakeStoreFileName(const QString& name);

// Kind of a library file, computed from its extension; ordinal values 0..10 index
// the file-kind icons.
enum TResType { rtVideo, rtAudio, rtImage, rtWord, rtExcel, rtPpt, rtRar, rtTxt, rtOther, rtFolder, rtPdf };

// Kind from an extension with its dot, case ignored; "" -> rtFolder.
TResType GetResType(const QString& extension);

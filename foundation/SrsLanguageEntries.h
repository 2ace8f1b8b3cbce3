// The catalogue table: SRS_ENTRY(property, section, key, built-in default).
// Included several times with different definitions of SRS_ENTRY; no include guard.
SRS_ENTRY(SystemTitle, "SYSTEM", "TITLE", u"Velmora")
SRS_ENTRY(SystemCompany, "SYSTEM", "COMPANY", u"Corvane")
SRS_ENTRY(MainTitle, "MAIN", "TITLE", u"Lumora")

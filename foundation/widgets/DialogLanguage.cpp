/*
 * Installs or removes Qt's Simplified Chinese translator for the standard dialogs, keeping the
 * installed translator in a static so each call first undoes the one before.
 */
#include "foundation/widgets/DialogLanguage.h"

#include "foundation/Log.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

bool UseStandardDialogLanguage(const QString& language)
{
    static QTranslator* s_Translator = nullptr;
    // Removed before anything else, so switching from "CN" to another code falls back to Qt's
    // English.
    if (s_Translator) {
        QCoreApplication::removeTranslator(s_Translator);
        delete s_Translator;
        s_Translator = nullptr;
    }
    if (language.compare(QLatin1String("CN"), Qt::CaseInsensitive) != 0)
        return true;
    auto translator = std::make_unique<QTranslator>();
    // Qt's installed catalogues, or a translations folder beside the program (as a
    // Windows installation ships them).
    const QStringList folders = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                 QCoreApplication::applicationDirPath() + QStringLiteral("/translations")};
    for (const QString& folder : folders) {
        // The first folder that yields the catalogue wins and the static takes ownership; when
        // none does, the unique_ptr frees the translator.
        if (translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
            s_Translator = translator.release();
            QCoreApplication::installTranslator(s_Translator);
            return true;
        }
    }
    KestroTrace(QStringLiteral("Qt's Chinese catalogue (qtbase_zh_CN.qm) not found"));
    return false;
}

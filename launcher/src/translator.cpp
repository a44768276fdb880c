/*
 * Supplies interface texts from an INI file chosen by the "language" setting or, without one, by
 * the system language. Construction publishes the file name and fills the table; Qt then calls
 * translate for each text, which searches the table before the base class. The host must already
 * be up, because the constructor uses its settings.
 */
#include "orx/translator.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSettings>
#include <QStringList>
#include <QVariant>
#include <string>

#include "mh/interface.h"

MH_DECLARE_SLOT()

namespace orx {
namespace {

// The setting names a file inside the language folder; a name that would
// reach outside it (a path) loads nothing.
bool isPlainFileName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && name != QLatin1String(".") &&
           name != QLatin1String("..");
}

}  // namespace

QString languageDirectory() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/language");
}

Translator::Translator(QObject* parent) : QTranslator(parent) {
    // Read before the start-up sequence replaces the default locale: this is
    // still the user's system locale.
    const QLocale::Language systemLanguage = QLocale().language();

    bool found = false;
    const std::string stored = mh_iface->settings->get("language", &found);
    const char* fileName = nullptr;
    // A stored empty text counts as found: the system language is ignored and no catalogue is
    // loaded.
    if (found) {
        fileName = mh_iface->settings->intern(stored);
    } else {
        fileName = systemLanguage == QLocale::Chinese ? "zh-CN.ini" : "en-US.ini";
        mh_iface->settings->set("language", fileName);
    }
    loadLanguage(QString::fromUtf8(fileName ? fileName : ""));
}

Translator::~Translator() = default;

void Translator::loadLanguage(const QString& fileName) {
    const QByteArray utf8 = fileName.toUtf8();
    mh::Value published;
    published.fast_set(utf8.constData());
    // Published and stored before the name is checked, so both hold the requested name even when
    // nothing is loaded for it.
    mh_iface->appInfo->setValue("language", published, 0);
    mh_iface->settings->set("language", utf8.constData());

    if (!isPlainFileName(fileName)) return;
    QSettings catalogue(languageDirectory() + QLatin1Char('/') + fileName, QSettings::IniFormat);
    // The codec must be set before the first read, or non-ASCII texts would be decoded wrongly.
    catalogue.setIniCodec("utf8");
    const QStringList keys = catalogue.allKeys();
    for (const QString& key : keys)
        translations.insert(key, catalogue.value(key, QStringLiteral("")).toString());
}

QString Translator::translate(const char* context, const char* sourceText,
                              const char* disambiguation, int n) const {
    // The source text is not part of the key, so its wording can change without losing the
    // translation. The notice about further files, for example, is found under
    // "OrxAVEdit.only_first_file".
    const QString key = QString::fromUtf8(context ? context : "") + QLatin1Char('.') +
                        QString::fromUtf8(disambiguation ? disambiguation : "");
    const auto it = translations.constFind(key);
    if (it != translations.constEnd()) return it.value();
    // Only this fallback uses n; a catalogue entry is the same for every count.
    return QTranslator::translate(context, sourceText, disambiguation, n);
}

}  // namespace orx

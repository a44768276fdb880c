#pragma once
// The process-wide translator: answers every translation request from the
// language catalogue named by the setting "language" (an INI file in the
// language folder beside the program). The catalogue is read once, while the
// translator is built; a change of language applies at the next start.

#include <QHash>
#include <QString>
#include <QTranslator>

namespace orx {

// The application directory followed by "/language".
QString languageDirectory();

// Declares no meta-object of its own: it adds no signals, slots or properties.
class Translator : public QTranslator {
public:
    // Chooses the language (the setting, else one from the system locale) and
    // loads its catalogue. Needs the application object and a running host.
    explicit Translator(QObject* parent = nullptr);
    ~Translator() override;

    // Looks up context + "." + disambiguation; the source text and n take no
    // part. Falls through to the base class when the key is not catalogued.
    QString translate(const char* context, const char* sourceText,
                      const char* disambiguation = nullptr, int n = -1) const override;

private:
    void loadLanguage(const QString& fileName);

    QHash<QString, QString> translations;
};

}  // namespace orx

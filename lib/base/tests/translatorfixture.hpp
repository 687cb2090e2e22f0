#pragma once

// A core application with a translator that records every lookup and answers from a map,
// and the program's English catalogue, for tests of the texts that are looked up in the
// translation catalogues.

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QTranslator>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tablestest {

class RecordingTranslator : public QTranslator
{
public:
    struct Lookup
    {
        std::string context;
        std::string source;
        bool hasDisambiguation;
        int count;
    };

    // Translations by (context, source text); with a wildcard text, every lookup is answered.
    std::map<std::pair<std::string, std::string>, QString> translations;
    QString wildcard;
    mutable std::vector<Lookup> lookups;

    QString translate(const char *context, const char *source, const char *disambiguation, int n) const override
    {
        lookups.push_back({context ? context : "", source ? source : "", disambiguation != nullptr, n});
        if (!wildcard.isNull())
            return wildcard;
        const auto found = translations.find({context ? context : "", source ? source : ""});
        return found == translations.end() ? QString() : found->second;
    }
    bool isEmpty() const override { return false; }
};

class TranslatedTexts : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "base_tests";
        static char *argv[] = {name, nullptr};
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    static void TearDownTestSuite() { application.reset(); }

    void install() { QCoreApplication::installTranslator(&translator); }

    // Installs the compiled English catalogue, found as the program finds it for the
    // default locale en_US.
    void installEnglish()
    {
        const QString folder = QFileInfo(QStringLiteral(ENGLISH_CATALOGUE)).absolutePath();
        ASSERT_TRUE(english.load(QLocale(QStringLiteral("en_US")), QStringLiteral("zorv"), QStringLiteral("_"), folder,
                                 QStringLiteral(".qm")))
            << ENGLISH_CATALOGUE;
        QCoreApplication::installTranslator(&english);
    }

    void TearDown() override
    {
        QCoreApplication::removeTranslator(&translator);
        QCoreApplication::removeTranslator(&english);
    }

    RecordingTranslator translator;
    QTranslator english;

private:
    static inline std::unique_ptr<QCoreApplication> application;
};

} // namespace tablestest

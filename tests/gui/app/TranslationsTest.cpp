// The translation files beside the program (this test lies in the program folder).

#include "Translations.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTranslator>

TEST(TranslationsTest, EachLanguageLoadsItsFileFromTheProgramFolder)
{
    struct Case {
        int index;
        const char* file;
        const char* waitText;  // WaitPanel "Loading data..."
        const char* save;      // MessageDialog "Save"
    };
    const Case cases[] = {
        {1, "quorelsecurity.client.gui_de.qm", "Daten werden geladen...", "Speichern"},
        {2, "quorelsecurity.client.gui_ru.qm", "Загрузка данных...", "Сохранить"},
        {3, "quorelsecurity.client.gui_ua.qm", "Завантаження даних...", "Зберегти"},
    };
    // Started from elsewhere, the program still finds its files.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QDir::rootPath()));
    for (const Case& c : cases) {
        EXPECT_EQ(QString::fromLatin1(c.file), translationFileName(c.index));
        QTranslator translator;
        ASSERT_TRUE(loadTranslationFile(translator, c.index)) << c.file;
        EXPECT_EQ(QString::fromUtf8(c.waitText), translator.translate("WaitPanel", "Loading data..."));
        EXPECT_EQ(QString::fromUtf8(c.save), translator.translate("MessageDialog", "Save"));
        // The delete dialog's button and the about title have no translation.
        EXPECT_EQ(QString(), translator.translate("MessageDialog", "Delete"));
        EXPECT_EQ(QString(), translator.translate("AboutDialog", "About QuorelDirurodo Client"));
    }
    QDir::setCurrent(before);
}

TEST(TranslationsTest, EnglishAndUnknownIndexesHaveNoFile)
{
    for (int index : {0, -1, 4}) {
        EXPECT_EQ(QString(), translationFileName(index)) << index;
        QTranslator translator;
        EXPECT_FALSE(loadTranslationFile(translator, index)) << index;
        EXPECT_TRUE(translator.isEmpty());
    }
}

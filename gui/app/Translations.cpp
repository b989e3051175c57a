#include "Translations.h"

#include "SkinPaths.h"

#include <QTranslator>

QString translationFileName(int index)
{
    switch (index) {
    case 1:
        return QStringLiteral("quorelsecurity.client.gui_de.qm");
    case 2:
        return QStringLiteral("quorelsecurity.client.gui_ru.qm");
    case 3:
        return QStringLiteral("quorelsecurity.client.gui_ua.qm");
    default:
        return QString();
    }
}

bool loadTranslationFile(QTranslator& translator, int index)
{
    const QString name = translationFileName(index);
    if (name.isEmpty()) {
        return false;
    }
    // The program's folder, not the working folder: a start from elsewhere finds them too.
    return translator.load(name, programFolder(), QString(), QString());
}

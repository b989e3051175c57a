/*
 * Finds and loads the translation file of a language index, and makes views fetch a model's texts
 * again after a change of language.
 */
#include "Translations.h"

#include "SkinPaths.h"

#include <QAbstractItemModel>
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
    // Returns before the translator is touched, so what it holds stays loaded.
    if (name.isEmpty()) {
        return false;
    }
    // The program's folder, not the working folder: a start from elsewhere finds them too.
    return translator.load(name, programFolder(), QString(), QString());
}

void announceRetranslated(QAbstractItemModel& model)
{
    // The signals take inclusive ranges: three columns are 0 to 2. An empty model would give 0 to
    // -1, hence the checks.
    const int columns = model.columnCount();
    const int rows = model.rowCount();
    if (columns > 0) {
        emit model.headerDataChanged(Qt::Horizontal, 0, columns - 1);
    }
    if (rows > 0) {
        emit model.headerDataChanged(Qt::Vertical, 0, rows - 1);
        if (columns > 0) {
            emit model.dataChanged(model.index(0, 0), model.index(rows - 1, columns - 1));
        }
    }
}

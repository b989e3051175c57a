#pragma once

// Which texts on screen belong to another interface language than the one in use: every
// text of the translation files is known per language (English: the sources), and a text
// shown now that only another language uses is a leftover of an earlier language.
// The translation files are read from the source tree named by QUOREL_SOURCE_DIR in the
// environment (the tests' environment has it).

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QStringList>
#include <QTabBar>
#include <QVector>
#include <QWidget>
#include <QXmlStreamReader>

namespace LanguageTexts {

// Per language index (0 English, 1 German, 2 Russian, 3 Ukrainian) all its texts.
inline const QVector<QSet<QString>>& all()
{
    static const QVector<QSet<QString>> sets = [] {
        QVector<QSet<QString>> result(4);
        const char* const codes[] = {nullptr, "de", "ru", "ua"};
        for (int index = 1; index < 4; ++index) {
            QFile file(qEnvironmentVariable("QUOREL_SOURCE_DIR")
                       + QStringLiteral("/resources/translations/quorelsecurity.client.gui_%1.ts")
                             .arg(QLatin1String(codes[index])));
            if (!file.open(QIODevice::ReadOnly)) {
                qFatal("The translation file %s cannot be read", qPrintable(file.fileName()));
            }
            QXmlStreamReader xml(&file);
            while (!xml.atEnd()) {
                if (xml.readNext() != QXmlStreamReader::StartElement) {
                    continue;
                }
                if (xml.name() == QLatin1String("source")) {
                    result[0].insert(xml.readElementText());
                } else if (xml.name() == QLatin1String("translation")) {
                    result[index].insert(xml.readElementText());
                }
            }
        }
        return result;
    }();
    return sets;
}

// The texts of the other languages that the current one never uses.
inline QSet<QString> foreign(int current)
{
    QSet<QString> result;
    for (int index = 0; index < all().size(); ++index) {
        if (index != current) {
            result += all()[index];
        }
    }
    result -= all()[current];
    result.remove(QString());
    return result;
}

inline void addModelTexts(const QAbstractItemModel& model, const QModelIndex& parent, QStringList& texts)
{
    const int rows = model.rowCount(parent);
    const int columns = model.columnCount(parent);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const QModelIndex index = model.index(row, column, parent);
            texts << model.data(index, Qt::DisplayRole).toString() << model.data(index, Qt::ToolTipRole).toString();
            if (column == 0 && model.hasChildren(index)) {
                addModelTexts(model, index, texts);
            }
        }
    }
}

// Every text the widget and its children show: window titles, tool tips, labels, buttons,
// place holders, list entries, tabs, actions, and the models' titles and cells.
inline QStringList shown(QWidget* root)
{
    QStringList texts;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        if (w->window() != root->window()) {
            continue;  // another window (a dialog of this one) is looked at on its own
        }
        if (w->isWindow()) {
            texts << w->windowTitle();
        }
        texts << w->toolTip();
        for (const QAction* action : w->actions()) {
            texts << action->text() << action->toolTip();
        }
        if (auto* label = qobject_cast<QLabel*>(w)) {
            texts << label->text();
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            texts << button->text();
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            texts << edit->placeholderText();
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < combo->count(); ++i) {
                texts << combo->itemText(i);
            }
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                texts << tabs->tabText(i) << tabs->tabToolTip(i);
            }
        } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            if (const QAbstractItemModel* model = view->model()) {
                for (int c = 0; c < model->columnCount(); ++c) {
                    texts << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
                }
                addModelTexts(*model, view->rootIndex(), texts);
            }
        }
    }
    texts.removeAll(QString());
    return texts;
}

// The shown texts that belong to another language only, with the widget tree's own
// decorations taken off (a title's " [user]" and " *").
inline QStringList leftovers(QWidget* root, int current)
{
    const QSet<QString> others = foreign(current);
    QStringList found;
    for (const QString& text : shown(root)) {
        QString bare = text;
        if (bare.endsWith(QLatin1String(" *"))) {
            bare.chop(2);
        }
        const int bracket = bare.indexOf(QLatin1String(" ["));
        if (bracket > 0) {
            bare.truncate(bracket);
        }
        if (others.contains(text) || others.contains(bare)) {
            found << text;
        }
    }
    return found;
}

}  // namespace LanguageTexts

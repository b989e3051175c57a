#pragma once

// Which texts do not fit their widgets, measured with each widget's own font and its
// style (with style sheets, the sheet's padding and borders): a button against the size
// its style asks for the text and icon, a label against its contents less margin and
// indent (a word-wrapping label by the height its width gives), a tab against its tab.
// Hidden widgets and empty texts are left out; a label the code elides shows an
// ellipsis and fits by that.

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPair>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>

namespace TextFit {

inline QString describe(const QWidget* w, const QString& text, int needed, int has)
{
    return QStringLiteral("%1 %2 \"%3\": needs %4, has %5")
        .arg(QLatin1String(w->metaObject()->className()), w->objectName(), text)
        .arg(needed)
        .arg(has);
}

// The width a button's text and icon take, and the width its style leaves them: the
// contents rectangle the style draws them in (inside frame, padding and indicator).
inline QPair<int, int> buttonWidths(const QAbstractButton* button)
{
    const QFontMetrics metrics(button->font());
    int needed = metrics.size(Qt::TextShowMnemonic, button->text()).width();
    if (!button->icon().isNull()) {
        needed += button->iconSize().width() + 4;
    }
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QRect box = button->contentsRect();
    if (qobject_cast<const QCheckBox*>(button)) {
        box = button->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, button);
    } else if (qobject_cast<const QRadioButton*>(button)) {
        box = button->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, button);
    } else if (const auto* push = qobject_cast<const QPushButton*>(button)) {
        if (push->isFlat()) {
            option.features |= QStyleOptionButton::Flat;
        }
        if (push->autoDefault() || push->isDefault()) {
            option.features |= QStyleOptionButton::AutoDefaultButton;
        }
        box = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    }
    return qMakePair(needed, box.width());
}

inline QStringList clipped(QWidget* root)
{
    QStringList found;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        // Another window (a dialog of this one) is measured on its own.
        if (!w->isVisible() || w->width() <= 0 || w->window() != root->window()) {
            continue;
        }
        const QFontMetrics metrics(w->font());
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (button->text().isEmpty()) {
                continue;
            }
            const QPair<int, int> widths = buttonWidths(button);
            if (widths.first > widths.second) {
                found << describe(w, button->text(), widths.first, widths.second);
            }
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            const QString text = label->text();
            if (text.isEmpty() || text.contains(QChar(0x2026))) {
                continue;
            }
            const Qt::TextFormat format = label->textFormat() == Qt::AutoText
                                              ? (Qt::mightBeRichText(text) ? Qt::RichText : Qt::PlainText)
                                              : label->textFormat();
            const QRect box = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                             -label->margin());
            const int indent = label->indent() > 0 ? label->indent() : 0;
            QSize needed;
            if (format == Qt::RichText) {
                QTextDocument document;
                document.setDefaultFont(label->font());
                document.setDocumentMargin(0);
                document.setHtml(text);
                if (label->wordWrap()) {
                    document.setTextWidth(box.width() - indent);
                }
                needed = document.size().toSize();
            } else if (label->wordWrap()) {
                needed = metrics.boundingRect(QRect(0, 0, box.width() - indent, 100000), Qt::TextWordWrap, text).size();
            } else {
                needed = metrics.size(0, text);
            }
            if (label->wordWrap() ? needed.height() > box.height() : needed.width() > box.width() - indent) {
                found << describe(w, text, label->wordWrap() ? needed.height() : needed.width(),
                                  label->wordWrap() ? box.height() : box.width() - indent);
            }
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            if (tabs->elideMode() != Qt::ElideNone) {
                continue;  // the bar shortens its titles on purpose
            }
            for (int i = 0; i < tabs->count(); ++i) {
                const int needed = metrics.size(Qt::TextShowMnemonic, tabs->tabText(i)).width();
                if (needed > tabs->tabRect(i).width()) {
                    found << describe(w, tabs->tabText(i), needed, tabs->tabRect(i).width());
                }
            }
        }
    }
    return found;
}

}  // namespace TextFit

#pragma once

// Which texts do not fit their widgets, measured with each widget's own font and its
// style (with style sheets, the sheet's padding and borders): a button against the size
// its style asks for the text and icon, a label against its contents less margin and
// indent (a word-wrapping label by the height its width gives), a tab against its tab,
// a combo box's shown item (text and icon) against the field its style leaves it,
// a date or time edit's text against its line, a header's title against its section. Hidden widgets and empty texts are left
// out; a label the code elides shows an ellipsis and fits by that.
// And which texts run into each other: where sibling widgets overlap (a bar laid over a
// view), the texts each of them shows must not share a pixel, and a button laid over
// another must leave the other's text in sight.

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPair>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionHeader>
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
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            if (combo->isEditable() || combo->currentText().isEmpty()) {
                continue;
            }
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.frame = combo->hasFrame();
            option.currentText = combo->currentText();
            option.currentIcon = combo->itemIcon(combo->currentIndex());
            option.iconSize = combo->iconSize();
            const QRect field =
                combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
            int needed = metrics.horizontalAdvance(option.currentText);
            if (!option.currentIcon.isNull()) {
                needed += option.iconSize.width() + 4;
            }
            if (needed > field.width()) {
                found << describe(w, option.currentText, needed, field.width());
            }
        } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
            const QLineEdit* line = spin->findChild<QLineEdit*>();
            if (line == nullptr || line->text().isEmpty()) {
                continue;
            }
            // A line edit keeps two pixels on each side of its text.
            const QMargins margins = line->textMargins();
            const int has = line->contentsRect().width() - 4 - margins.left() - margins.right();
            const int needed = QFontMetrics(line->font()).horizontalAdvance(line->text());
            if (needed > has) {
                found << describe(w, line->text(), needed, has);
            }
        } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
            if (header->model() == nullptr) {
                continue;
            }
            const int count = header->orientation() == Qt::Horizontal ? header->model()->columnCount()
                                                                      : header->model()->rowCount();
            for (int i = 0; i < count; ++i) {
                if (header->isSectionHidden(i) || header->sectionSize(i) <= 0) {
                    continue;
                }
                const QString text = header->model()->headerData(i, header->orientation()).toString();
                if (text.isEmpty()) {
                    continue;
                }
                QStyleOptionHeader option;
                option.initFrom(header);
                option.section = i;
                option.orientation = header->orientation();
                option.text = text;
                const QVariant font = header->model()->headerData(i, header->orientation(), Qt::FontRole);
                option.fontMetrics = QFontMetrics(font.isValid() ? font.value<QFont>() : header->font());
                const int needed =
                    header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).width();
                if (needed > header->sectionSize(i)) {
                    found << describe(w, text, needed, header->sectionSize(i));
                }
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

// Where a widget's text is drawn, in its own coordinates: a label's text by its alignment
// in its contents, a button's by the pixels it paints of itself (its style sheet places
// the text; a button without a background paints nothing but its text and icon).
// Empty when it shows no text.
inline QRect textRect(QWidget* w)
{
    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (label->text().isEmpty() || label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()))) {
            return QRect();
        }
        const int flags = (label->wordWrap() ? Qt::TextWordWrap : 0);
        const QRect box = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                         -label->margin());
        const QRect bounds = label->fontMetrics().boundingRect(box, int(label->alignment()) | flags, label->text());
        return bounds.intersected(label->rect());
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        if (button->text().isEmpty() || button->size().isEmpty()) {
            return QRect();
        }
        // The glyphs are the pixels in the text's own colour; a style sheet's colour of a
        // state (checked, hovered) is not the palette's, and such a text counts as
        // centred in the button.
        QImage image(button->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        button->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        const QRgb ink = button->palette()
                             .color(button->isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText)
                             .rgb();
        QRect glyphs;
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(line[x]) == 255 && (line[x] & 0xffffff) == (ink & 0xffffff)) {
                    glyphs |= QRect(x, y, 1, 1);
                }
            }
        }
        if (glyphs.isEmpty()) {
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            const QRect box = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            glyphs = QRect(0, 0, buttonWidths(button).first, button->fontMetrics().height());
            glyphs.moveCenter((box.isValid() ? box : button->rect()).center());
        }
        return glyphs;
    }
    return QRect();
}

// The texts shown in a widget and all of its shown descendants, each in the coordinates
// of `ancestor` and cut to what the widgets between them leave in sight.
inline void collectTexts(QWidget* w, QWidget* ancestor, const QRect& clip, QList<QPair<QWidget*, QRect>>& texts)
{
    if (!w->isVisible()) {
        return;
    }
    const QPoint offset = w->mapTo(ancestor, QPoint(0, 0));
    const QRect inSight = clip.intersected(QRect(offset, w->size()));
    if (inSight.isEmpty()) {
        return;
    }
    const QRect text = textRect(w);
    if (!text.isEmpty()) {
        const QRect shown = text.translated(offset).intersected(inSight);
        if (!shown.isEmpty()) {
            texts.append(qMakePair(w, shown));
        }
    }
    for (QObject* child : w->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget != nullptr && !widget->isWindow()) {
            collectTexts(widget, ancestor, inSight, texts);
        }
    }
}

inline QStringList overlapping(QWidget* root)
{
    QStringList found;
    QList<QWidget*> parents = root->findChildren<QWidget*>();
    parents.prepend(root);
    for (QWidget* parent : parents) {
        if (!parent->isVisible() || parent->window() != root->window()) {
            continue;
        }
        QList<QWidget*> children;
        for (QObject* child : parent->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (widget != nullptr && !widget->isWindow() && widget->isVisible()) {
                children.append(widget);
            }
        }
        for (int a = 0; a < children.size(); ++a) {
            for (int b = a + 1; b < children.size(); ++b) {
                if (!children[a]->geometry().intersects(children[b]->geometry())) {
                    continue;
                }
                QList<QPair<QWidget*, QRect>> first;
                QList<QPair<QWidget*, QRect>> second;
                collectTexts(children[a], parent, parent->rect(), first);
                collectTexts(children[b], parent, parent->rect(), second);
                // Buttons of a row laid one over another: the one on top must leave the
                // text of the one below, with some room around it, in sight.
                auto* lower = qobject_cast<QAbstractButton*>(children[a]);
                auto* upper = qobject_cast<QAbstractButton*>(children[b]);
                if (lower != nullptr && upper != nullptr && !lower->text().isEmpty()) {
                    const QRect glyphs = textRect(lower).translated(lower->pos()).adjusted(-4, 0, 4, 0);
                    if (glyphs.intersects(upper->geometry())) {
                        found << QStringLiteral("%1 \"%2\" lies under %3")
                                     .arg(lower->objectName(), lower->text(), upper->objectName());
                    }
                }
                for (const auto& one : first) {
                    for (const auto& other : second) {
                        if (one.second.intersects(other.second)) {
                            found << QStringLiteral("%1 %2 \"%3\" runs into %4 %5 \"%6\"")
                                         .arg(QLatin1String(one.first->metaObject()->className()),
                                              one.first->objectName(), one.first->property("text").toString(),
                                              QLatin1String(other.first->metaObject()->className()),
                                              other.first->objectName(), other.first->property("text").toString());
                        }
                    }
                }
            }
        }
    }
    return found;
}

}  // namespace TextFit

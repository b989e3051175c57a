#pragma once
// A plain-text label over a playing picture. Its background lets the picture
// through, so it is painted again with every new picture under it: it keeps
// what it painted, background and text, and only lays that over the new
// picture, painting afresh once its text, size, font, colours or style change
// (a new text over the background kept apart, which only a new size, font,
// colours or style paint again).
// A new text that differs from the last only in the characters of a time
// (digits and their separators) is not laid out again: its characters are
// laid over the kept background from the glyphs of a cached set, each drawn
// once as the label draws it, in the places the last layout gave them.
// Labels with anything but one line of plain text paint as any label does.
// Another widget's paint pass can lay the kept picture over its own (the video
// widget's over its picture), the label itself then painting nothing.

#include <QLabel>
#include <QPixmap>

#include <memory>

class OverlayLabel : public QLabel
{
    Q_OBJECT

public:
    explicit OverlayLabel(QWidget* parent = nullptr);

    // One line of plain text, whose look it keeps and can lay over another
    // widget's paint.
    bool keepsItsLook() const { return isPlainTextLine(); }
    // Lays the kept look at `at` of the painter's device, painting it afresh
    // first if anything it shows changed since. Only for a label that keeps
    // its look (the caller asks).
    void paintKeptLook(QPainter& painter, const QPoint& at);
    // How often the look was painted afresh (its text laid out again).
    quint64 freshLooks() const { return m_freshLooks; }
    // How often a new text was laid together from the cached glyphs instead.
    quint64 glyphLooks() const { return m_glyphLooks; }

    // A new time as wide as the last keeps the last one's size hints: they are
    // not worked out from a new layout of its text.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Whether `text` would keep the size hints the label has now.
    bool hintsStayFor(const QString& text) const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // What the kept picture was painted from, besides the font, colours and style.
    struct Look {
        QString text;
        QRect contents;
        Qt::Alignment alignment;
        int margin = 0;
        int indent = 0;
        bool enabled = true;
        bool operator==(const Look& other) const
        {
            return text == other.text && contents == other.contents && alignment == other.alignment &&
                   margin == other.margin && indent == other.indent && enabled == other.enabled;
        }
    };

    Look look() const;
    bool isPlainTextLine() const;
    // What the widget machinery paints under paintEvent: the fill and the style's background.
    void paintBackground(QPainter& painter);
    // The kept background: that and the frame.
    void keepGround(const QSize& pixels, qreal ratio, const Look& now);
    // Where one line of plain text goes, and how it is aligned there.
    QRect textArea(int& flags) const;
    void paintText(QPainter& painter);
    // The kept look with `now`'s text laid from cached glyphs over the kept
    // background where the last text stood; false when that cannot look the
    // same as a fresh layout (other characters, another width or place).
    bool layGlyphs(const Look& now);
    // The kept look, painted afresh when it changed; false for an empty label.
    bool keepLook();

    QPixmap m_painted;
    Look m_paintedLook;
    bool m_stale = true;  // the font, colours or style changed since
    QPixmap m_ground;
    Look m_groundLook;  // its text unused
    bool m_groundStale = true;
    quint64 m_freshLooks = 0;
    quint64 m_glyphLooks = 0;
    // The size hints last worked out, and what they were worked out from.
    struct Hints {
        bool valid = false;
        QSize hint;
        QSize minimum;
        QString text;
        QFont font;
        QMargins contents;
        int margin = 0;
        int indent = 0;
        QSizePolicy policy;
    };
    void keepHints() const;
    mutable Hints m_hints;
    // Where the text painted last stands when it was made of cached glyphs
    // (null: it was not, or nothing is known of it).
    struct GlyphRun;
    std::shared_ptr<const GlyphRun> m_glyphRun;
};

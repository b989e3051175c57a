#include "OverlayLabel.h"

#include <QEvent>
#include <QGlyphRun>
#include <QRawFont>
#include <QRegion>
#include <QTextLayout>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPicture>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The characters of a time that change from one picture to the next, whatever the date format.
const QString kTimeCharacters = QStringLiteral("0123456789:./- ,");

// The glyphs of a label's characters in one font and colour, each as the
// label's text draws it at one fraction of a pixel off the grid (text stands
// at fractions of a pixel, and a glyph is drawn a little otherwise at each).
class GlyphSet
{
public:
    GlyphSet(const QFont& font, const QBrush& brush, qreal top)
        : m_font(font)
        , m_brush(brush)
        , m_top(top)
        , m_metrics(font)
        , m_lineHeight(m_metrics.height())
        , m_pad(int(std::ceil(m_lineHeight / 2)) + 2)
    {
    }

    int pad() const { return m_pad; }
    const QFont& font() const { return m_font; }

    qreal advance(QChar c)
    {
        auto found = m_advances.constFind(c);
        if (found == m_advances.constEnd()) {
            found = m_advances.insert(c, m_metrics.horizontalAdvance(c));
        }
        return *found;
    }

    // Laid out side by side, the two stand where their advances put them:
    // no kerning and no joining between them.
    bool standApart(QChar a, QChar b)
    {
        const quint32 key = (quint32(a.unicode()) << 16) | b.unicode();
        auto found = m_apart.constFind(key);
        if (found == m_apart.constEnd()) {
            found = m_apart.insert(key, m_metrics.horizontalAdvance(QString(a) + b) == advance(a) + advance(b));
        }
        return *found;
    }

    // The glyph of `c` with its line's top left `pad()` pixels in from the
    // pixmap's, plus the fraction of `x`; drawn on first use.
    QPixmap glyph(QChar c, qreal x)
    {
        const qreal fraction = x - std::floor(x);
        const quint32 key = (quint32(c.unicode()) << 8) | quint32(std::lround(fraction * 64));
        auto found = m_glyphs.constFind(key);
        if (found != m_glyphs.constEnd()) {
            return *found;
        }
        // Each place in a time takes one fraction: a few hundred glyphs at most.
        if (m_glyphs.size() >= 2048) {
            m_glyphs.clear();
        }
        QPixmap glyph(int(std::ceil(advance(c))) + 2 * m_pad, int(std::ceil(m_lineHeight)) + 2 * m_pad);
        glyph.fill(Qt::transparent);
        QPainter painter(&glyph);
        painter.setFont(m_font);
        // As the style draws a label's text.
        painter.setPen(QPen(m_brush, painter.pen().widthF()));
        painter.drawText(QRectF(m_pad + fraction, m_pad + m_top, advance(c), m_lineHeight),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextForceLeftToRight, QString(c));
        painter.end();
        m_glyphs.insert(key, glyph);
        return glyph;
    }

private:
    const QFont m_font;
    const QBrush m_brush;
    const qreal m_top;  // the fraction of a pixel the line's top stands below the grid
    const QFontMetricsF m_metrics;
    const qreal m_lineHeight;
    const int m_pad;  // room round each glyph for what it draws beyond its advance
    QHash<QChar, qreal> m_advances;
    QHash<quint32, bool> m_apart;
    QHash<quint32, QPixmap> m_glyphs;
};

// A line laid out as its characters' own glyphs, each where the advances
// before it put it: it can be laid again from single glyphs.
bool LaidOutAsSingleGlyphs(const QString& text, GlyphSet& set)
{
    QTextLayout layout(text, set.font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (!line.isValid() || runs.size() != 1) {
        return false;
    }
    const QVector<quint32> shaped = runs.front().glyphIndexes();
    const QVector<QPointF> positions = runs.front().positions();
    if (shaped != runs.front().rawFont().glyphIndexesForString(text) || positions.size() != text.size()) {
        return false;
    }
    qreal x = 0;
    for (int n = 0; n < text.size(); ++n) {
        if (positions[n].x() - positions[0].x() != x) {
            return false;
        }
        x += set.advance(text[n]);
    }
    return true;
}

// Whether `now`, as long as `before`, differs from it only in a time's
// characters, each standing apart from its neighbours in both texts;
// `widthChange` gets what the changed characters add to the width.
bool OnlyTimeCharactersChanged(GlyphSet& set, const QString& before, const QString& now, qreal& widthChange)
{
    widthChange = 0;
    if (now.size() != before.size()) {
        return false;
    }
    const int last = now.size() - 1;
    for (int n = 0; n <= last; ++n) {
        const QChar c = now[n];
        const QChar was = before[n];
        if (c == was) {
            continue;
        }
        if (!kTimeCharacters.contains(c) || !kTimeCharacters.contains(was) ||
            (n > 0 && (!set.standApart(now[n - 1], c) || !set.standApart(before[n - 1], was))) ||
            (n < last && (!set.standApart(c, now[n + 1]) || !set.standApart(was, before[n + 1])))) {
            return false;
        }
        widthChange += set.advance(c) - set.advance(was);
    }
    return true;
}

// Sets shared by every label of the same font and colour: the tiles' time
// stamps all look alike. A set serves only a font equal in everything that
// changes how its glyphs are drawn: QFont's own comparison takes in the
// hinting and the style strategy, which its key() leaves out. GUI thread only.
std::shared_ptr<GlyphSet> SharedGlyphSet(const QFont& font, const QBrush& brush, qreal top)
{
    struct Kept {
        QFont font;
        QRgba64 colour;
        long top;
        std::shared_ptr<GlyphSet> set;
    };
    static std::vector<Kept> sets;
    const QRgba64 colour = brush.color().rgba64();
    const long at = std::lround(top * 64);
    for (const Kept& kept : sets) {
        if (kept.colour == colour && kept.top == at && kept.font == font) {
            return kept.set;
        }
    }
    // A few fonts and colours are in use at once; a set a label still holds outlives this.
    if (sets.size() >= 32) {
        sets.clear();
    }
    auto set = std::make_shared<GlyphSet>(font, brush, top);
    sets.push_back(Kept{font, colour, at, set});
    return set;
}

}  // namespace

struct OverlayLabel::GlyphRun {
    std::shared_ptr<GlyphSet> set;
    QPointF origin;  // the text's top left, as its layout placed it
    qreal width = 0;
    int flags = 0;
    QRect area;
    QRect ink;  // all the glyphs' pixmaps cover
};

OverlayLabel::OverlayLabel(QWidget* parent)
    : QLabel(parent)
{
    // The background is part of what is kept: the widget machinery must not
    // paint it again under the kept picture. The label stays see-through.
    setAttribute(Qt::WA_NoSystemBackground);
}

bool OverlayLabel::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::Polish:
    case QEvent::LayoutDirectionChange:
    case QEvent::ContentsRectChange:
    // A style may look otherwise under the mouse or in an inactive window.
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::ActivationChange:
        m_stale = true;
        m_groundStale = true;
        m_hints.valid = false;
        break;
    default:
        break;
    }
    return QLabel::event(event);
}

OverlayLabel::Look OverlayLabel::look() const
{
    Look look;
    look.text = text();
    look.contents = contentsRect();
    look.alignment = alignment();
    look.margin = margin();
    look.indent = indent();
    look.enabled = isEnabled();
    return look;
}

bool OverlayLabel::isPlainTextLine() const
{
    const Qt::TextInteractionFlags selectable = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;
    return textFormat() == Qt::PlainText && !wordWrap() && !(textInteractionFlags() & selectable) &&
           buddy() == nullptr && movie() == nullptr && pixmap(Qt::ReturnByValue).isNull() &&
           picture(Qt::ReturnByValue).isNull();
}

void OverlayLabel::paintBackground(QPainter& painter)
{
    if (autoFillBackground()) {
        painter.fillRect(rect(), palette().brush(backgroundRole()));
    }
    if (testAttribute(Qt::WA_StyledBackground)) {
        QStyleOption option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    }
}

void OverlayLabel::keepGround(const QSize& pixels, qreal ratio, const Look& now)
{
    if (!m_groundStale && m_ground.size() == pixels && m_ground.devicePixelRatio() == ratio &&
        m_groundLook.contents == now.contents && m_groundLook.enabled == now.enabled) {
        return;
    }
    if (m_ground.size() != pixels) {
        m_ground = QPixmap(pixels);
    }
    m_ground.setDevicePixelRatio(ratio);
    m_ground.fill(Qt::transparent);
    QPainter painter(&m_ground);
    // As a painter on the widget itself starts.
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    painter.setBrush(palette().brush(backgroundRole()));
    painter.setLayoutDirection(layoutDirection());
    paintBackground(painter);
    drawFrame(&painter);
    m_groundLook = now;
    m_groundStale = false;
}

QRect OverlayLabel::textArea(int& flags) const
{
    // Where and how a label places one line of plain text.
    QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const bool rightToLeft = text().isRightToLeft();
    const int align = QStyle::visualAlignment(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight, alignment());
    int indentation = indent();
    if (indentation < 0 && frameWidth() != 0) {
        indentation = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin();
    }
    if (indentation > 0) {
        if (align & Qt::AlignLeft) {
            area.setLeft(area.left() + indentation);
        }
        if (align & Qt::AlignRight) {
            area.setRight(area.right() - indentation);
        }
        if (align & Qt::AlignTop) {
            area.setTop(area.top() + indentation);
        }
        if (align & Qt::AlignBottom) {
            area.setBottom(area.bottom() - indentation);
        }
    }
    flags = align | (rightToLeft ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight);
    return area;
}

void OverlayLabel::paintText(QPainter& painter)
{
    int flags = 0;
    const QRect area = textArea(flags);
    QStyleOption option;
    option.initFrom(this);
    // A text wider than its room ends in an ellipsis rather than in the middle of a letter.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    style()->drawItemText(&painter, area, flags, option.palette, isEnabled(), shown, foregroundRole());
    m_glyphRun.reset();
    // A text of a time's characters only: where it stands, for the next to be
    // laid from glyphs in its place.
    const QBrush brush = option.palette.brush(foregroundRole());
    if (shown.isEmpty() || shown != text() || shown.isRightToLeft() || !isEnabled() ||
        brush.style() != Qt::SolidPattern || painter.device()->devicePixelRatioF() != 1) {
        return;
    }
    const QRectF placed = painter.boundingRect(QRectF(area), flags, shown);
    auto run = std::make_shared<GlyphRun>();
    run->set = SharedGlyphSet(painter.font(), brush, placed.top() - std::floor(placed.top()));
    if (!LaidOutAsSingleGlyphs(shown, *run->set)) {
        return;
    }
    run->origin = placed.topLeft();
    run->flags = flags;
    run->area = area;
    for (const QChar c : shown) {
        run->width += run->set->advance(c);
    }
    if (run->width != placed.width()) {
        return;
    }
    // The kept look is painted over from the glyphs the next time: only
    // where the glyphs lie, drawn or not.
    qreal x = run->origin.x();
    for (const QChar c : shown) {
        const QPixmap glyph = run->set->glyph(c, x);
        run->ink |= QRect(QPoint(int(std::floor(x)) - run->set->pad(),
                                 int(std::floor(run->origin.y())) - run->set->pad()),
                          glyph.size());
        x += run->set->advance(c);
    }
    m_glyphRun = run;
}

QSize OverlayLabel::sizeHint() const
{
    if (!isPlainTextLine()) {
        return QLabel::sizeHint();
    }
    keepHints();
    return m_hints.hint;
}

QSize OverlayLabel::minimumSizeHint() const
{
    if (!isPlainTextLine()) {
        return QLabel::minimumSizeHint();
    }
    keepHints();
    return m_hints.minimum;
}

bool OverlayLabel::hintsStayFor(const QString& now) const
{
    if (isPlainTextLine() && m_hints.valid && m_glyphRun && m_hints.font == font() &&
        m_hints.contents == contentsMargins() && m_hints.margin == margin() && m_hints.indent == indent() &&
        m_hints.policy == sizePolicy() && m_glyphRun->set->font() == font()) {
        // One line, unwrapped: the hints follow from the text's width alone.
        qreal change = 0;
        return OnlyTimeCharactersChanged(*m_glyphRun->set, m_hints.text, now, change) && change == 0;
    }
    return false;
}

void OverlayLabel::keepHints() const
{
    const QString now = text();
    if (hintsStayFor(now)) {
        m_hints.text = now;
        return;
    }
    m_hints.hint = QLabel::sizeHint();
    m_hints.minimum = QLabel::minimumSizeHint();
    m_hints.text = now;
    m_hints.font = font();
    m_hints.contents = contentsMargins();
    m_hints.margin = margin();
    m_hints.indent = indent();
    m_hints.policy = sizePolicy();
    m_hints.valid = true;
}

bool OverlayLabel::layGlyphs(const Look& now)
{
    const QString& before = m_paintedLook.text;
    if (!m_glyphRun) {
        return false;
    }
    GlyphSet& set = *m_glyphRun->set;
    const GlyphRun& last = *m_glyphRun;
    qreal change = 0;
    if (!OnlyTimeCharactersChanged(set, before, now.text, change)) {
        return false;
    }
    const qreal width = last.width + change;
    int flags = 0;
    const QRect area = textArea(flags);
    // The new text stands where the last did only when it starts where the
    // last did (left aligned) or is as wide; wider than its room it is elided.
    if (now.text.isEmpty() || flags != last.flags || area != last.area || width > area.width() ||
        (!(flags & Qt::AlignLeft) && width != last.width)) {
        return false;
    }
    auto run = std::make_shared<GlyphRun>(last);
    run->width = width;
    const int pad = set.pad();
    const int top = int(std::floor(last.origin.y())) - pad;
    // Where every glyph stays where it stood (the new characters as wide as
    // the old), only the changed ones and those whose pixels reach into theirs
    // are laid again, over the kept background where the changed ones lie.
    bool inPlace = true;
    QRegion changed;
    qreal x = last.origin.x();
    for (int n = 0; n < now.text.size(); ++n) {
        const QChar c = now.text[n];
        if (c != before[n]) {
            inPlace = inPlace && set.advance(c) == set.advance(before[n]);
            changed += QRect(QPoint(int(std::floor(x)) - pad, top), set.glyph(c, x).size());
        }
        x += set.advance(c);
    }
    QPainter painter(&m_painted);
    const QRect ground = inPlace ? changed.boundingRect() : last.ink;
    if (inPlace) {
        painter.setClipRegion(changed);
    } else {
        run->ink = QRect();
    }
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawPixmap(ground, m_ground, ground);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    x = last.origin.x();
    for (const QChar c : now.text) {
        const QPixmap glyph = set.glyph(c, x);
        const QRect at(QPoint(int(std::floor(x)) - pad, top), glyph.size());
        if (!inPlace || changed.intersects(at)) {
            painter.drawPixmap(at.topLeft(), glyph);
        }
        if (!inPlace) {
            run->ink |= at;
        }
        x += set.advance(c);
    }
    m_glyphRun = run;
    return true;
}

bool OverlayLabel::keepLook()
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels(qRound(width() * ratio), qRound(height() * ratio));
    if (pixels.isEmpty()) {
        return false;
    }
    const Look now = look();
    if (!m_stale && m_painted.size() == pixels && m_painted.devicePixelRatio() == ratio && !(now == m_paintedLook)) {
        Look sameText = now;
        sameText.text = m_paintedLook.text;
        if (sameText == m_paintedLook && layGlyphs(now)) {
            m_paintedLook = now;
            ++m_glyphLooks;
            return true;
        }
    }
    if (m_stale || m_painted.size() != pixels || m_painted.devicePixelRatio() != ratio || !(now == m_paintedLook)) {
        keepGround(pixels, ratio, now);
        if (m_painted.size() != pixels) {
            m_painted = QPixmap(pixels);
        }
        m_painted.setDevicePixelRatio(ratio);
        m_painted.fill(Qt::transparent);
        QPainter painter(&m_painted);
        painter.drawPixmap(0, 0, m_ground);
        // As a painter on the widget itself starts.
        painter.setFont(font());
        painter.setPen(palette().color(foregroundRole()));
        painter.setBrush(palette().brush(backgroundRole()));
        painter.setLayoutDirection(layoutDirection());
        paintText(painter);
        m_paintedLook = now;
        m_stale = false;
        ++m_freshLooks;
    }
    return true;
}

void OverlayLabel::paintKeptLook(QPainter& painter, const QPoint& at)
{
    if (keepLook()) {
        painter.drawPixmap(at, m_painted);
    }
}

void OverlayLabel::paintEvent(QPaintEvent* event)
{
    if (!isPlainTextLine()) {
        {
            QPainter painter(this);
            paintBackground(painter);
        }
        QLabel::paintEvent(event);
        return;
    }
    if (keepLook()) {
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_painted);
    }
}

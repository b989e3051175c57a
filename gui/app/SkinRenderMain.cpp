// Build step: renders the skin's pictures from our SVG sources and copies its style
// sheets, so that the skin folder beside the programs is made from sources alone.
//
//   quorel-skin-render <skin source folder> <skin output folder>
//
// The source folder holds skin.txt (one picture a line, see there), svg/ and styles/.
// The output folder is emptied first: a picture dropped from the list does not linger.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>
#include <QTextStream>

#include <cstdio>

namespace {

// Returns the exit code 1, so that main can report and leave in one statement.
int fail(const QString& text)
{
    std::fprintf(stderr, "quorel-skin-render: %s\n", qPrintable(text));
    return 1;
}

// An empty file succeeds with empty bytes; false means that the file could not be opened.
bool readFile(const QString& path, QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    bytes = file.readAll();
    return true;
}

// One line of the list: name is the output path below the skin folder, source a file below svg/.
struct Picture {
    QString name;
    QString source;
    QSize size;
    QMap<QString, QString> options;
};

// Reads a line such as "icons/a.png | a.svg | 24x24 | color=#fff;rotate=90". On false, error is
// set and picture may be half filled.
bool parseLine(const QString& line, Picture& picture, QString& error)
{
    // There is no escape for the bar, so no value can contain one. A picture without options still
    // needs the third bar.
    const QStringList columns = line.split(QLatin1Char('|'));
    if (columns.size() != 4) {
        error = QStringLiteral("expected four columns");
        return false;
    }
    picture.name = columns[0].trimmed();
    picture.source = columns[1].trimmed();
    const QStringList size = columns[2].trimmed().split(QLatin1Char('x'));
    bool okW = false;
    bool okH = false;
    if (size.size() == 2) {
        picture.size = QSize(size[0].toInt(&okW), size[1].toInt(&okH));
    }
    // Covers a missing "x", parts that are not numbers, and a width or height of zero or less.
    if (!okW || !okH || picture.size.isEmpty()) {
        error = QStringLiteral("bad size");
        return false;
    }
    // main has trimmed the line, so a blank last column arrives empty and gives no options.
    for (const QString& option : columns[3].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int eq = option.indexOf(QLatin1Char('='));
        // Refuses an option without "=" or with nothing before it. Only the first "=" separates:
        // "text=a=b" gives the value "a=b".
        if (eq <= 0) {
            error = QStringLiteral("bad option ") + option;
            return false;
        }
        picture.options.insert(option.left(eq).trimmed(), option.mid(eq + 1).trimmed());
    }
    // A misspelt option stops the build instead of quietly drawing with the default.
    static const QStringList known = {"color", "color2", "glyph", "text", "rotate"};
    for (const QString& key : picture.options.keys()) {
        if (!known.contains(key)) {
            error = QStringLiteral("unknown option ") + key;
            return false;
        }
    }
    // The name is appended to the output folder, so it must not lead out of it. Two dots are
    // refused anywhere, even in "a..b.png".
    if (picture.name.isEmpty() || picture.name.startsWith(QLatin1Char('/')) || picture.name.contains(QLatin1String(".."))) {
        error = QStringLiteral("picture name must be relative and inside the skin");
        return false;
    }
    return true;
}

bool render(const Picture& picture, const QByteArray& svgText, const QString& outputFolder, QString& error)
{
    // Works on a copy: main keeps the source text for other pictures drawn from the same file.
    QByteArray svg = svgText;
    // "@COLOR@" does not match inside "@COLOR2@", because the closing sign differs. The text goes
    // in last, so placeholders written in it are not replaced.
    svg.replace("@COLOR@", picture.options.value("color", "#e8ebf0").toUtf8());
    svg.replace("@COLOR2@", picture.options.value("color2", "#e8ebf0").toUtf8());
    // The default path only moves and closes, which leaves the glyph without a shape.
    svg.replace("@GLYPH@", picture.options.value("glyph", "M0 0 Z").toUtf8());
    // Escaped because it lands in XML: a bare "&" would keep the source from parsing.
    svg.replace("@TEXT@", picture.options.value("text").toHtmlEscaped().toUtf8());
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) {
        error = QStringLiteral("source does not parse");
        return false;
    }
    QImage image(picture.size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it is cleared before drawing.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const double angle = picture.options.value("rotate", "0").toDouble();
        if (angle != 0.0) {
            // Turns about the centre, not the top left corner: for 24x24 the origin moves to (12,
            // 12), the axes turn, and the origin moves back by the same amount.
            painter.translate(picture.size.width() / 2.0, picture.size.height() / 2.0);
            painter.rotate(angle);
            painter.translate(-picture.size.width() / 2.0, -picture.size.height() / 2.0);
        }
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(picture.size)));
    }
    // The name may contain folders, which are created as needed.
    const QString path = outputFolder + QLatin1Char('/') + picture.name;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !image.save(path, "PNG")) {
        error = QStringLiteral("cannot write ") + path;
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Needed for fonts in SVG text. It also removes Qt's own options from argc, so the count is
    // checked afterwards.
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        return fail(QStringLiteral("usage: quorel-skin-render <skin source folder> <skin output folder>"));
    }
    const QString sourceFolder = QString::fromLocal8Bit(argv[1]);
    const QString outputFolder = QString::fromLocal8Bit(argv[2]);

    // The list is read before the output is emptied, so a wrong source folder leaves the old skin
    // in place.
    QByteArray listText;
    if (!readFile(sourceFolder + "/skin.txt", listText)) {
        return fail(QStringLiteral("cannot read ") + sourceFolder + "/skin.txt");
    }
    QDir output(outputFolder);
    if (output.exists() && !output.removeRecursively()) {
        return fail(QStringLiteral("cannot empty ") + outputFolder);
    }
    if (!QDir().mkpath(outputFolder + "/styles")) {
        return fail(QStringLiteral("cannot create ") + outputFolder);
    }

    // Each SVG source is read once, however many pictures use it.
    QMap<QString, QByteArray> sources;
    QSet<QString> names;
    const QStringList lines = QString::fromUtf8(listText).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        // A "#" starts a comment only at the beginning of a line; further on it belongs to a
        // colour.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        const QString where = QStringLiteral("skin.txt:%1: ").arg(i + 1);
        Picture picture;
        QString error;
        if (!parseLine(line, picture, error)) {
            return fail(where + error);
        }
        if (names.contains(picture.name)) {
            return fail(where + QStringLiteral("picture listed twice: ") + picture.name);
        }
        names.insert(picture.name);
        if (!sources.contains(picture.source)) {
            QByteArray text;
            if (!readFile(sourceFolder + "/svg/" + picture.source, text)) {
                return fail(where + QStringLiteral("cannot read source ") + picture.source);
            }
            sources.insert(picture.source, text);
        }
        if (!render(picture, sources.value(picture.source), outputFolder, error)) {
            return fail(where + picture.name + QStringLiteral(": ") + error);
        }
    }

    const QDir styles(sourceFolder + "/styles");
    // QFile::copy does not overwrite; it relies on the folder having been emptied above.
    for (const QString& sheet : styles.entryList({"*.css"}, QDir::Files)) {
        if (!QFile::copy(styles.filePath(sheet), outputFolder + "/styles/" + sheet)) {
            return fail(QStringLiteral("cannot copy style sheet ") + sheet);
        }
    }

    // Written last, so a run that fails after the emptying leaves no stamp.
    QFile stamp(outputFolder + "/skin.stamp");
    if (!stamp.open(QIODevice::WriteOnly)) {
        return fail(QStringLiteral("cannot write the stamp"));
    }
    QTextStream(&stamp) << names.size() << " pictures\n";
    return 0;
}

// Renders the application's SVG icon as the PNG sizes desktops look up in the hicolor theme:
//   quorvex-iconrender ICON.svg OUTDIR NAME SIZE...  →  OUTDIR/SIZExSIZE/apps/NAME.png
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    // Drops the program name, leaving ICON.svg, OUTDIR, NAME and then one or more sizes.
    const QStringList args = QCoreApplication::arguments().mid(1);
    QTextStream err(stderr);
    // Usage and size errors exit with 2; an unreadable SVG or an unwritable file exits with 1.
    if (args.size() < 4) {
        err << "usage: quorvex-iconrender ICON.svg OUTDIR NAME SIZE...\n";
        return 2;
    }
    QSvgRenderer svg(args[0]);
    if (!svg.isValid()) {
        err << args[0] << ": not a readable SVG\n";
        return 1;
    }
    // Sizes are rendered in the order given; a bad size stops the run and leaves the earlier sizes
    // already written.
    for (const QString& sizeText : args.mid(3)) {
        bool ok = false;
        const int size = sizeText.toInt(&ok);
        if (!ok || size <= 0) {
            err << sizeText << ": not a size\n";
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // Starts transparent so that whatever the SVG leaves unpainted stays see-through.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter);
        // Painting is finished before the image is saved.
        painter.end();
        // For size 48 this is OUTDIR/48x48/apps.
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(args[1]).arg(size);
        if (!QDir().mkpath(dir) || !image.save(QStringLiteral("%1/%2.png").arg(dir, args[2]))) {
            err << dir << ": cannot write the icon\n";
            return 1;
        }
    }
    return 0;
}

/*
 * Draws one picture on black in one of three fits, repainting whenever the picture, the fit or the
 * aspect flag is set.
 */
#include "pictureview.h"

#include <QPainter>

namespace qv {

PictureView::PictureView(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PictureView::setPicture(const QImage& picture)
{
    m_picture = picture;
    update();
}

void PictureView::setFit(PictureFit fit)
{
    m_fit = fit;
    update();
}

void PictureView::setKeepAspect(bool keep)
{
    m_keepAspect = keep;
    update();
}

void PictureView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The background is filled before the null check, so a view with no picture shows plain black.
    p.fillRect(rect(), Qt::black);
    if (m_picture.isNull())
        return;
    switch (m_fit) {
    case PictureFit::Stretch: {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QRect to = rect();
        if (m_keepAspect) {
            // A 64×32 picture in a 300×100 view is drawn 200×100 and centred, leaving black bands
            // of about 50 pixels on each side.
            to.setSize(m_picture.size().scaled(size(), Qt::KeepAspectRatio));
            to.moveCenter(rect().center());
        }
        p.drawImage(to, m_picture);
        break;
    }
    case PictureFit::TopLeft:
        p.drawImage(0, 0, m_picture);
        break;
    case PictureFit::Centre:
        // A picture larger than the view gets a negative offset: its middle shows and both edges
        // are cut.
        p.drawImage((width() - m_picture.width()) / 2, (height() - m_picture.height()) / 2, m_picture);
        break;
    }
}

} // namespace qv

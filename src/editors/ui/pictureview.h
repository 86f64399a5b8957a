#pragma once

#include "editors/imageprogram.h"

#include <QImage>
#include <QWidget>

namespace qv {

// A picture on black, fitted as the image program's list says: stretched to the view, unscaled from
// the top-left corner, or unscaled and centred.
class PictureView : public QWidget
{
    Q_OBJECT
public:
    explicit PictureView(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    QImage picture() const { return m_picture; }
    void setFit(PictureFit fit);
    PictureFit fit() const { return m_fit; }
    // Stretched keeping its proportions, centred on black (a frame to look at, not a page).
    void setKeepAspect(bool keep);

    QSize sizeHint() const override { return QSize(256, 128); }
    QSize minimumSizeHint() const override { return QSize(64, 32); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
    PictureFit m_fit = PictureFit::Stretch;
    bool m_keepAspect = false;
};

} // namespace qv

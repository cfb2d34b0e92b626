// GlarionView: the TGlarion image component as a Qt widget. Its published
// properties are Qt properties (see GlarionGraphicControl for those it shares
// with the arrow line); the picture is `bitmap`, and component() gives the
// control itself with every operation, direct access and pixel access:
//
//   auto* view = new GlarionView(parent);
//   view->setBitmap(QPixmap(":/picture.bmp"));
//   view->component()->Blur();  // repaints when the operation is done
//
// The operations raise the component's exceptions (glarion::EGlarion and
// others derived from platform::Exception); catch them around the call.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <exception>

#include <glarion/glarion.h>
#include <glarion/widgets/glariongraphiccontrol.h>

#pragma GCC visibility push(default)

// The image component as a widget (see the file's description).
class GlarionView : public GlarionGraphicControl {
    Q_OBJECT
    // The component's four identification lines; read only.
    Q_PROPERTY(QStringList about READ about STORED false)
    // The picture; none at first.
    Q_PROPERTY(QPixmap bitmap READ bitmap WRITE setBitmap)
    // The path of the picture file or resource last written, loaded or
    // not; empty at first.
    Q_PROPERTY(QString picture READ picture WRITE setPicture)

public:
    // The component's enumerations, under the same names and values, for
    // code that takes them by name (QMetaEnum, settings, scripts).
    enum FlipMode { fmVertical = glarion::fmVertical, fmHorizontal = glarion::fmHorizontal, fmBoth = glarion::fmBoth };
    Q_ENUM(FlipMode)
    enum Direction {
        dirTop = glarion::dirTop,
        dirBottom = glarion::dirBottom,
        dirRight = glarion::dirRight,
        dirLeft = glarion::dirLeft,
        dirTopRight = glarion::dirTopRight,
        dirBottomRight = glarion::dirBottomRight,
        dirBottomLeft = glarion::dirBottomLeft,
        dirTopLeft = glarion::dirTopLeft
    };
    Q_ENUM(Direction)
    enum AlphaBlendOp {
        aoOver = glarion::aoOver,
        aoIn = glarion::aoIn,
        aoOut = glarion::aoOut,
        aoAtop = glarion::aoAtop,
        aoXor = glarion::aoXor,
        aoPlus = glarion::aoPlus
    };
    Q_ENUM(AlphaBlendOp)

    // A 65 x 65 component without a picture.
    explicit GlarionView(QWidget* parent = nullptr);

    // The component itself, owned by the widget.
    glarion::TGlarion* component() const { return static_cast<glarion::TGlarion*>(Control()); }

    // The four identification lines.
    QStringList about() const;

    // The picture, converted through the image bridge: 24-bit pictures come
    // back exactly. Setting it copies the picture into the component's
    // bitmap (ignored in direct access, as the component's Bitmap is); a
    // null pixmap empties the bitmap.
    QPixmap bitmap() const;
    void setBitmap(const QPixmap& Value);
    QImage image() const;
    void setImage(const QImage& Value);

    // A picture file or resource path (":/..."), loaded into the bitmap as
    // the file stores it: palette pictures keep their 8 bits and palette;
    // an empty path empties the bitmap. Either repaints. A file that cannot
    // be read emits pictureError() with the reason ("FILE: no such file.");
    // at run time the bitmap stays as it was and the message also goes to
    // the control exception handler (qtbridge::RunGuarded), while designing
    // (Qt Designer sets the path at every keystroke) the view is emptied and
    // nothing more is said. Reads back the path last set.
    QString picture() const { return FPicture; }
    void setPicture(const QString& Path);

signals:
    // Writing picture failed; message says why, as the image-file library
    // words it.
    void pictureError(const QString& message);

private:
    void PictureFailed(std::exception_ptr Error);

    QString FPicture;
};

#pragma GCC visibility pop

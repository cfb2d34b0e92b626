// GlarionUrlLabel: the TUrlLabel hyperlink as a Qt widget. It is a QLabel
// already; here its published properties become Qt properties (the caption
// is `text`, the target `url`), its events signals, and the widget's font
// carries the label's font style (bold, italic, underline, strike-out).
#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QString>

#include <glarion/urllabel.h>

#pragma GCC visibility push(default)

class GlarionUrlLabel : public urllabel::TUrlLabel {
    Q_OBJECT
    Q_PROPERTY(QColor activeColor READ activeColor WRITE setActiveColor)
    Q_PROPERTY(bool autoSize READ autoSize WRITE setAutoSize)
    Q_PROPERTY(QColor fontColor READ fontColor WRITE setFontColor)
    Q_PROPERTY(QString hint READ hint WRITE setHint)
    Q_PROPERTY(QString text READ caption WRITE setCaption)
    Q_PROPERTY(QString url READ url WRITE setUrl)

public:
    // Blue underlined text, the hand cursor, active colour purple, no target.
    explicit GlarionUrlLabel(QWidget* parent = nullptr);

    QColor activeColor() const;
    void setActiveColor(const QColor& Value);
    bool autoSize() const { return AutoSize(); }
    void setAutoSize(bool Value) { SetAutoSize(Value); }
    QColor fontColor() const;
    void setFontColor(const QColor& Value);
    QString hint() const { return toolTip(); }
    void setHint(const QString& Value) { setToolTip(Value); }
    // The caption, the `text` property: writing it sizes an auto-sizing
    // label at once. QLabel::setText sets the caption as well (the label is
    // sized when it next paints).
    QString caption() const { return text(); }
    void setCaption(const QString& Value) { SetCaption(Value.toStdString()); }
    // The target as stored, blanks included; blank: the caption is opened.
    QString url() const { return QString::fromStdString(URL()); }
    void setUrl(const QString& Value) { SetURL(Value.toStdString()); }

signals:
    // A click, reported before the target is opened.
    void clicked();
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& pos);
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& pos);

protected:
    void changeEvent(QEvent* Event) override;
};

#pragma GCC visibility pop

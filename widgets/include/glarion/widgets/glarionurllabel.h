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

// The hyperlink label as a widget (see the file's description).
class GlarionUrlLabel : public urllabel::TUrlLabel {
    Q_OBJECT
    // The text's colour while the left button is down; purple at first.
    Q_PROPERTY(QColor activeColor READ activeColor WRITE setActiveColor)
    // Whether the label takes the size of its text; on at first.
    Q_PROPERTY(bool autoSize READ autoSize WRITE setAutoSize)
    // The text's colour; blue at first.
    Q_PROPERTY(QColor fontColor READ fontColor WRITE setFontColor)
    // The tool tip's text; empty at first.
    Q_PROPERTY(QString hint READ hint WRITE setHint)
    // The caption, shown and copied by "Copy"; empty at first.
    Q_PROPERTY(QString text READ caption WRITE setCaption)
    // The target a click opens; empty at first.
    Q_PROPERTY(QString url READ url WRITE setUrl)

public:
    // Blue underlined text, the hand cursor, active colour purple, no target.
    explicit GlarionUrlLabel(QWidget* parent = nullptr);

    // Reads and writes activeColor: the label's ActiveColor, taking effect
    // at the next press.
    QColor activeColor() const;
    void setActiveColor(const QColor& Value);
    // Reads and writes autoSize: the label's AutoSize.
    bool autoSize() const { return AutoSize(); }
    void setAutoSize(bool Value) { SetAutoSize(Value); }
    // Reads and writes fontColor: the colour of the label's Font.
    QColor fontColor() const;
    void setFontColor(const QColor& Value);
    // Reads and writes hint: the widget's tool tip.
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
    // A press and a release (also outside, after a press inside): the
    // button, the keyboard modifiers and the position in the label's
    // coordinates.
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& pos);
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& pos);

protected:
    // A font set on the widget gives its bold, italic, underline and
    // strike-out to the label's font style.
    void changeEvent(QEvent* Event) override;
};

#pragma GCC visibility pop

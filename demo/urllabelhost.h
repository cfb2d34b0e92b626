#pragma once
#include <QLabel>
namespace demo {
class TUrlLabel : public QLabel {
    Q_OBJECT
public:
    explicit TUrlLabel(QWidget* parent = nullptr) : QLabel(parent) {}
    void setURL(const QString& Value) { FURL = Value; }
    const QString& URL() const { return FURL; }
private:
    QString FURL;
};
}  // namespace demo

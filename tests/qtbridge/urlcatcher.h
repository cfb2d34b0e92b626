// Catches the addresses QDesktopServices would open for one scheme, so no
// test starts a browser.
#pragma once

#include <QDesktopServices>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    explicit UrlCatcher(const QStringList& Schemes) : FSchemes(Schemes) {
        for (const auto& s : FSchemes) QDesktopServices::setUrlHandler(s, this, "Open");
    }
    ~UrlCatcher() override {
        for (const auto& s : FSchemes) QDesktopServices::unsetUrlHandler(s);
    }
    QStringList Opened;

public slots:
    void Open(const QUrl& Url) { Opened << Url.toString(); }

private:
    QStringList FSchemes;
};

// The Qt Designer plugin: the three widgets in a "Glarion" group of the
// widget box. Instances that Designer creates are in designing mode, so an
// empty GlarionView shows its dashed frame on the form.
#pragma once

#include <QObject>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <functional>

// One widget of the collection, described by its name, header, tool tip,
// icon, default geometry and a factory.
class GlarionWidgetInterface : public QObject, public QDesignerCustomWidgetInterface {
    Q_OBJECT
    Q_INTERFACES(QDesignerCustomWidgetInterface)
public:
    struct Description {
        QString Name;
        QString Header;
        QString ToolTip;
        QString WhatsThis;
        QIcon Icon;
        QSize Size;
        QString ExtraXml;  // further <property> elements of a new instance
        std::function<QWidget*(QWidget*)> Create;
    };
    GlarionWidgetInterface(Description D, QObject* parent);

    QString name() const override { return FD.Name; }
    QString group() const override { return QStringLiteral("Glarion"); }
    QString toolTip() const override { return FD.ToolTip; }
    QString whatsThis() const override { return FD.WhatsThis; }
    QString includeFile() const override { return FD.Header; }
    QIcon icon() const override { return FD.Icon; }
    bool isContainer() const override { return false; }
    QWidget* createWidget(QWidget* parent) override { return FD.Create(parent); }
    bool isInitialized() const override { return FInitialized; }
    void initialize(QDesignerFormEditorInterface*) override { FInitialized = true; }
    QString domXml() const override;

private:
    Description FD;
    bool FInitialized = false;
};

class GlarionDesignerPlugin : public QObject, public QDesignerCustomWidgetCollectionInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface")
    Q_INTERFACES(QDesignerCustomWidgetCollectionInterface)
public:
    explicit GlarionDesignerPlugin(QObject* parent = nullptr);
    QList<QDesignerCustomWidgetInterface*> customWidgets() const override { return FWidgets; }

private:
    QList<QDesignerCustomWidgetInterface*> FWidgets;
};

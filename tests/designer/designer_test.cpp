/*
 * Loads the built Designer plugin at run time and tests its widgets the way Designer uses them.
 * Each test fetches the plugin's widget interfaces by name and stops if there are not three; what
 * follows works through those interfaces, the meta-object and property names, without including
 * the widget classes. The tests go from the description of each widget to its default properties,
 * then to what is painted after properties are written, and last to a picture path that arrives
 * one character at a time. That last test also swaps the process-wide Qt message handler for a
 * while.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QXmlStreamReader>
#include <QMetaProperty>
#include <QPluginLoader>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <map>
#include <memory>
#include <vector>

namespace {

// Loader and instance are static, so the plugin is loaded once and stays for the whole run. If
// loading fails, each call reports the loader's error and returns null, since qobject_cast passes
// null through.
QDesignerCustomWidgetCollectionInterface* Collection() {
    static QPluginLoader loader(QStringLiteral(GLARION_DESIGNER_PLUGIN));
    static QObject* instance = loader.instance();
    if (!instance) ADD_FAILURE() << loader.errorString().toStdString();
    return qobject_cast<QDesignerCustomWidgetCollectionInterface*>(instance);
}

// Gives an empty map when the plugin did not load, and keeps a single entry for two widgets of the
// same name. The tests' check for a size of 3 catches both before at() could throw.
std::map<QString, QDesignerCustomWidgetInterface*> Widgets() {
    std::map<QString, QDesignerCustomWidgetInterface*> byName;
    if (auto* c = Collection())
        for (auto* w : c->customWidgets()) byName[w->name()] = w;
    return byName;
}

TEST(DesignerPlugin, OffersTheThreeWidgetsInTheGlarionGroup) {
    const auto widgets = Widgets();
    ASSERT_EQ(widgets.size(), 3u);
    struct Expected {
        const char* Name;
        const char* Header;
        QSize Size;
    };
    const Expected expected[] = {
        {"GlarionView", "<glarion/widgets/glarionview.h>", {65, 65}},
        {"GlarionArrowLine", "<glarion/widgets/glarionarrowline.h>", {65, 65}},
        {"GlarionUrlLabel", "<glarion/widgets/glarionurllabel.h>", {65, 17}},
    };
    for (const auto& e : expected) {
        ASSERT_TRUE(widgets.count(e.Name)) << e.Name;
        QDesignerCustomWidgetInterface* w = widgets.at(e.Name);
        EXPECT_EQ(w->group(), "Glarion");
        EXPECT_EQ(w->includeFile(), e.Header);
        EXPECT_FALSE(w->icon().isNull()) << e.Name;
        EXPECT_FALSE(w->toolTip().isEmpty()) << e.Name;
        EXPECT_FALSE(w->isContainer());
        // The new instance's XML names the class and its default geometry.
        QXmlStreamReader xml(w->domXml());
        QString cls;
        QSize size;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            // Only the first widget element counts, so a nested one would not replace the class
            // name.
            if (xml.name() == u"widget" && cls.isEmpty()) cls = xml.attributes().value("class").toString();
            // Every property given here is saved with each instance: no empty
            // tool tip.
            if (xml.name() == u"property") {
                EXPECT_NE(xml.attributes().value("name"), u"toolTip") << e.Name;
            }
            // readElementText() moves the reader on to the closing width tag, so the height test
            // below does not match the same element; the loop then goes on from there.
            if (xml.name() == u"width") size.setWidth(xml.readElementText().toInt());
            if (xml.name() == u"height") size.setHeight(xml.readElementText().toInt());
        }
        // atEnd() also turns true at a syntax error, so leaving the loop does not by itself mean
        // that the XML was well formed.
        EXPECT_FALSE(xml.hasError()) << e.Name << ": " << xml.errorString().toStdString();
        EXPECT_EQ(cls, e.Name);
        EXPECT_EQ(size, e.Size) << e.Name;
    }
}

TEST(DesignerPlugin, CreatesWidgetsWithEveryPropertyAndItsDefault) {
    const auto widgets = Widgets();
    ASSERT_EQ(widgets.size(), 3u);
    // Property, default; enumerations by key.
    const std::map<QString, std::vector<std::pair<const char*, QVariant>>> defaults = {
        {"GlarionView",
         {{"align", "alNone"}, {"dragCursor", "DragMoveCursor"}, {"dragMode", "dmManual"}, {"parentShowHint", true},
          {"showHint", false}, {"hint", QString()}, {"tag", qlonglong(0)}, {"picture", QString()}}},
        {"GlarionArrowLine",
         {{"align", "alNone"}, {"dragCursor", "DragMoveCursor"}, {"dragMode", "dmManual"}, {"parentShowHint", true},
          {"lineSlant", "lsTopLeftToBottomRight"}, {"arrowHeadStyle", "ahsNone"}, {"arrowHeadFilled", false},
          {"arrowHeadLength", 6}, {"arrowHeadWidth", 4}, {"penColor", QColor(Qt::black)},
          {"brushColor", QColor(Qt::black)}, {"penWidth", 1}, {"penStyle", "SolidLine"}, {"brushStyle", "SolidPattern"}}},
        {"GlarionUrlLabel",
         {{"url", QString()}, {"activeColor", QColor(0x80, 0, 0x80)}, {"fontColor", QColor(0, 0, 0xFF)},
          {"autoSize", true}}},
    };
    QWidget form;
    for (const auto& [name, list] : defaults) {
        QWidget* w = widgets.at(name)->createWidget(&form);
        ASSERT_NE(w, nullptr) << name.toStdString();
        const QMetaObject* meta = w->metaObject();
        // The name offered to Designer must be the class's own name in its meta-object.
        EXPECT_EQ(QString(meta->className()), name);
        for (const auto& [property, value] : list) {
            // The index is -1 for an unknown property. Inherited properties are found too, so it
            // does not matter which base class declares one.
            const int index = meta->indexOfProperty(property);
            ASSERT_GE(index, 0) << name.toStdString() << "." << property;
            const QMetaProperty p = meta->property(index);
            // An enumeration is read as a number and turned back into its key: a penStyle of 1
            // becomes "SolidLine". The table can thus name the values without the widgets'
            // headers.
            const QVariant v = p.read(w);
            if (p.isEnumType())
                EXPECT_EQ(p.enumerator().valueToKey(v.toInt()), value.toString()) << property;
            else
                EXPECT_EQ(v, value) << name.toStdString() << "." << property;
        }
    }
}

// Grey runs from 0 for black to 255 for white. Pure red comes to 255 * 11 / 32 = 87, so a red line
// counts as dark as well.
bool Dark(const QImage& Shot, int X, int Y) { return qGray(Shot.pixel(X, Y)) < 100; }

TEST(DesignerPlugin, WrittenPropertiesShowInWhatTheControlsPaint) {
    const auto widgets = Widgets();
    ASSERT_EQ(widgets.size(), 3u);
    QWidget form;
    form.resize(200, 100);
    QWidget* line = widgets.at("GlarionArrowLine")->createWidget(&form);
    line->setGeometry(0, 0, 21, 40);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The default diagonal, then a vertical line in column 21 div 2.
    QImage shot = line->grab().toImage();
    EXPECT_TRUE(Dark(shot, 0, 0));
    // At row 5 the diagonal of the 21 x 40 control is near column 3, far from column 15.
    EXPECT_FALSE(Dark(shot, 15, 5));
    ASSERT_TRUE(line->setProperty("lineSlant", "lsVertical"));
    // The property was written by its key and is read back as a number, which shows that the text
    // was converted to the enumerator.
    EXPECT_EQ(line->property("lineSlant").toInt(), 3);
    ASSERT_TRUE(line->setProperty("penColor", QColor(255, 0, 0)));
    shot = line->grab().toImage();
    // The mask drops the alpha byte, leaving red, green and blue to compare.
    EXPECT_EQ(shot.pixel(10, 20) & 0xFFFFFF, 0xFF0000u);
    // The corner was dark with the diagonal. As red would count as dark too, this shows that the
    // old line is gone and not just recoloured.
    EXPECT_FALSE(Dark(shot, 0, 0));

    // The component as Designer makes it: designing, so its empty picture
    // shows as a dashed frame.
    QWidget* view = widgets.at("GlarionView")->createWidget(&form);
    view->setGeometry(100, 0, 65, 65);
    shot = view->grab().toImage();
    int dark = 0;
    // Counts the dark pixels among the 64 of the left edge. No frame would give 0 and a solid one
    // 64; a dashed one must lie well between.
    for (int y = 0; y < 64; ++y) dark += Dark(shot, 0, y);
    EXPECT_GT(dark, 10);
    EXPECT_LT(dark, 60);
    EXPECT_TRUE(Dark(shot, 0, 0));
    EXPECT_FALSE(Dark(shot, 64, 64));  // the frame ends one short of the edge
    EXPECT_FALSE(Dark(shot, 32, 32));
    // A picture replaces the frame.
    QPixmap white(65, 65);
    white.fill(Qt::white);
    ASSERT_TRUE(view->setProperty("bitmap", white));
    // The corner was dark while the frame was drawn, so a light pixel here means that the white
    // picture has taken its place.
    EXPECT_FALSE(Dark(view->grab().toImage(), 0, 0));
}

// Designer writes the picture path at every keystroke: the paths on the way
// say nothing on the terminal and leave the view empty, and the whole path
// shows its picture.
QtMessageHandler GPreviousHandler = nullptr;
// A Qt message handler is a plain function pointer and cannot capture anything, so Collect reaches
// the test's list through this global. It must be set before the handler is installed.
std::vector<QString>* GMessages = nullptr;
// Keeps the message without passing it on to the previous handler.
void Collect(QtMsgType, const QMessageLogContext&, const QString& Message) { GMessages->push_back(Message); }

TEST(DesignerPlugin, APictureTypedKeyByKeyIsQuietUntilItLoads) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage picture(6, 4, QImage::Format_RGB32);
    picture.fill(qRgb(10, 200, 30));
    const QString path = dir.filePath("p.bmp");
    ASSERT_TRUE(picture.save(path));
    const auto widgets = Widgets();
    ASSERT_EQ(widgets.size(), 3u);
    QWidget form;
    QWidget* view = widgets.at("GlarionView")->createWidget(&form);
    std::vector<QString> messages;
    GMessages = &messages;
    GPreviousHandler = qInstallMessageHandler(Collect);
    // Runs over each beginning of the path short of the whole, up to the one ending in "p.bm". One
    // of them is the temporary directory itself, which exists but is no picture.
    for (int n = 1; n < path.size(); ++n) {
        ASSERT_TRUE(view->setProperty("picture", path.left(n)));
        EXPECT_TRUE(view->property("bitmap").value<QPixmap>().isNull()) << path.left(n).toStdString();
    }
    // Put back before the checks, so that the list holds just what the partial paths caused.
    qInstallMessageHandler(GPreviousHandler);
    EXPECT_EQ(messages, std::vector<QString>{});
    ASSERT_TRUE(view->setProperty("picture", path));
    // Comparing QImages takes the format into account, and a pixmap's image may come in another
    // one, hence the conversion. BMP loses no colour, so the match can be exact.
    EXPECT_EQ(view->property("bitmap").value<QPixmap>().toImage().convertToFormat(QImage::Format_RGB32), picture);
}

}  // namespace

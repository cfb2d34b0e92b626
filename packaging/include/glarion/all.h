// Everything the Glarion package installs, in one include: the component
// (glarion::TGlarion, its operations and the table that describes them), the
// platform layer it stands on, the TSkarvo arrow line, the image files
// (without Qt), and the Qt parts (the image files on QImage, control hosts,
// the TUrlLabel hyperlink label and the widgets). Start here.
//
// The Qt parts need Qt 6 Gui and Widgets (find_package(Glarion COMPONENTS
// core qt), or pkg-config glarion-qt). A program without any GUI library
// includes <glarion/glarion.h> (and <glarion/skarvo.h>, <glarion/imagefile.h>)
// alone.
#pragma once

#include <glarion/version.h>

#include <glarion/platform/classes.h>
#include <glarion/platform/controls.h>
#include <glarion/platform/dib.h>
#include <glarion/platform/graphics.h>
#include <glarion/platform/pixelmemory.h>
#include <glarion/platform/sysutils.h>
#include <glarion/platform/types.h>

#include <glarion/glarion.h>
#include <glarion/operations.h>
#include <glarion/skarvo.h>

#include <glarion/imagefile.h>
#include <glarion/imagefile/handler.h>
#include <glarion/imagefile/temporaries.h>

#include <glarion/qt/controlhost.h>
#include <glarion/qt/cursors.h>
#include <glarion/qt/desktop.h>
#include <glarion/qt/guard.h>
#include <glarion/qt/imagefile.h>
#include <glarion/qt/label.h>
#include <glarion/qt/menus.h>
#include <glarion/urllabel.h>

#include <glarion/widgets/glariongraphiccontrol.h>
#include <glarion/widgets/glarionarrowline.h>
#include <glarion/widgets/glarionurllabel.h>
#include <glarion/widgets/glarionview.h>

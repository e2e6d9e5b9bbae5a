/*
 * Sends synthetic left-button and key events to a 300 x 300 map widget and checks what they do to
 * the layout behind it: dragging, placing and deleting images. A press picks an image up and the
 * release stores its new position. The outcome is read from the layout itself, from the widget's
 * DragIndex and DeleteMode, and from the number of change signals. The widget works on the
 * caller's layout through a pointer, so the layout is created before the view and outlives it.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include "maps/map_geometry.h"
#include "tests/ui/maps/map_fixture.h"
#include "ui/common/prompt.h"
#include "ui/maps/map.h"

namespace {

void Mouse(MAP& map, QEvent::Type type, QPoint at)
{
	// Qt wants both the button that changed and the set still held after the event, so the held
	// set is empty on release.
	QMouseEvent event(type, QPointF(at), QPointF(map.mapToGlobal(at)), Qt::LeftButton,
	                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
	// sendEvent delivers before it returns, so the event can live on the stack and the caller can
	// check the map at once.
	QApplication::sendEvent(&map, &event);
}

void Click(MAP& map, QPoint at)
{
	Mouse(map, QEvent::MouseButtonPress, at);
	Mouse(map, QEvent::MouseButtonRelease, at);
}

// A 300 x 300 map over `layout`, counting what it reports as changed.
struct MAP_VIEW {
	MAP map;
	int changes = 0;
	explicit MAP_VIEW(MAP_LAYOUT& layout)
	{
		map.MapLayout = &layout;
		map.resize(300, 300);
		QObject::connect(&map, &MAP::LayoutChanged, [this] { changes++; });
	}
};

TEST(MapMouse, DragRoundTripUnderResizeAndKeepRatio)
{
	MAP_FIXTURE f;
	struct CASE {
		bool resize, keepRatio;
		QPoint grab;      // a view point over the image at (200, 100)
		QPoint drop;      // where it is let go
		MAP_POINT stored; // the position kept, in picture pixels
		QPoint drawn;     // the corner it is drawn at then
	};
	// The 400 x 200 picture fitted with its ratio is 300 x 150, scale 0.75, so the drop at (30,
	// 60) is stored as (40, 80). Without the ratio it fills 300 x 300, scales 0.75 and 1.5, which
	// gives (40, 40). In the last case the 16-pixel image is held to the corner (284, 134), stored
	// cut to whole numbers as (378, 178) and drawn back at (283, 133).
	const CASE cases[] = {
	    {true, true, {150, 75}, {30, 60}, {40, 80}, {30, 60}},
	    {true, false, {150, 150}, {30, 60}, {40, 40}, {30, 60}},
	    {false, false, {200, 100}, {30, 60}, {30, 60}, {30, 60}},
	    // Beyond the fitted 300 x 150 picture: moved back so that all of it stays inside.
	    {true, true, {150, 75}, {299, 299}, {378, 178}, {283, 133}},
	};
	for(const CASE& c : cases) {
		MAP_LAYOUT layout = f.Layout(true, c.resize, c.keepRatio);
		layout.DevImgs.push_back(f.Image(200, 100));
		MAP_VIEW view(layout);
		Mouse(view.map, QEvent::MouseButtonPress, c.grab);
		// DragIndex counts from 1, so 1 is the first image and 0 means that nothing is held.
		EXPECT_EQ(view.map.DragIndex, 1);
		Mouse(view.map, QEvent::MouseButtonRelease, c.drop);
		EXPECT_EQ(view.map.DragIndex, 0);
		EXPECT_EQ(layout.DevImgs[0].X, c.stored.x);
		EXPECT_EQ(layout.DevImgs[0].Y, c.stored.y);
		EXPECT_EQ(view.changes, 1) << "a move is reported, to be saved";

		// Painted where it was dropped (the pointer held its top-left corner), and picked
		// up again there.
		const QImage out = Paint(layout, {300, 300});
		EXPECT_EQ(Pixel(out, c.drawn.x() + 1, c.drawn.y() + 1), kRed) << c.resize << c.keepRatio;
		EXPECT_EQ(Pixel(out, c.drawn.x() + 15, c.drawn.y() + 15), kRed) << "inside the view";
		// The press is on the drawn corner, so the grab offset is zero and dropping at the first
		// grab point restores exactly (200, 100).
		Mouse(view.map, QEvent::MouseButtonPress, c.drawn);
		EXPECT_EQ(view.map.DragIndex, 1);
		Mouse(view.map, QEvent::MouseButtonRelease, c.grab);
		EXPECT_EQ(layout.DevImgs[0].X, 200) << "and back";
		EXPECT_EQ(layout.DevImgs[0].Y, 100);
	}
}

// A picture is taken anywhere on it and moves with the pointer from where it was taken.
TEST(MapMouse, TakenAnywhereOnThePictureItMovesWithThePointer)
{
	MAP_FIXTURE f;
	struct CASE {
		QPoint press;
		bool taken;
	};
	// The image covers 100 to 115 across and 50 to 65 down, so 115 and 65 still hit while 116 and
	// 66 miss.
	const CASE cases[] = {
	    {{108, 58}, true},  {{100, 50}, true},  {{115, 65}, true},
	    {{116, 58}, false}, {{108, 66}, false}, {{99, 58}, false},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(testing::Message() << c.press.x() << "," << c.press.y());
		MAP_LAYOUT layout = f.Layout(false, false, false);
		layout.DevImgs.push_back(f.Image(100, 50));
		MAP_VIEW view(layout);
		Mouse(view.map, QEvent::MouseButtonPress, c.press);
		EXPECT_EQ(view.map.DragIndex, c.taken ? 1 : 0);
		// The grab offset is kept: pressed at (108, 58) and released at (148, 88), the corner goes
		// to (140, 80), not to the pointer.
		Mouse(view.map, QEvent::MouseButtonRelease, c.press + QPoint(40, 30));
		EXPECT_EQ(layout.DevImgs[0].X, c.taken ? 140 : 100);
		EXPECT_EQ(layout.DevImgs[0].Y, c.taken ? 80 : 50);
	}
}

TEST(MapMouse, AKeyCancelsADragAndAStaleDragChangesNothing)
{
	MAP_FIXTURE f;
	MAP_LAYOUT layout = f.Layout(false, false, false);
	layout.DevImgs.push_back(f.Image(50, 50));
	MAP_VIEW view(layout);
	Mouse(view.map, QEvent::MouseButtonPress, {50, 50});
	ASSERT_EQ(view.map.DragIndex, 1);
	// The release of a key is enough to drop the drag, and the mouse release that follows must
	// then find nothing to move.
	QKeyEvent release(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
	QApplication::sendEvent(&view.map, &release);
	EXPECT_EQ(view.map.DragIndex, 0);
	Mouse(view.map, QEvent::MouseButtonRelease, {200, 200});
	EXPECT_EQ(layout.DevImgs[0].X, 50);
	EXPECT_EQ(view.changes, 0);

	// Index 4 points past the single image in the layout. The release has to clear it without
	// touching that image or reporting a change.
	view.map.StartPlacement(4, QImage());
	Mouse(view.map, QEvent::MouseButtonRelease, {200, 200});
	EXPECT_EQ(view.map.DragIndex, 0);
	EXPECT_EQ(layout.DevImgs[0].X, 50);
	EXPECT_EQ(view.changes, 0);
}

TEST(MapMouse, PlacementPutsAnUnplacedImageWhereTheUserClicks)
{
	MAP_FIXTURE f;
	MAP_LAYOUT layout = f.Layout(true, true, true);
	layout.DevImgs.push_back(f.Image(std::nullopt, std::nullopt));
	MAP_VIEW view(layout);
	EXPECT_EQ(Pixel(Paint(layout, {300, 300}), 0, 0), kGreen) << "not drawn until placed";
	Mouse(view.map, QEvent::MouseButtonPress, {0, 0});
	EXPECT_EQ(view.map.DragIndex, 0) << "an image without a position is not hit";
	view.map.StartPlacement(1, QImage());
	// Placement needs no press of its own. The release at (90, 30) is divided by the scale 0.75
	// and stored as (120, 40).
	Mouse(view.map, QEvent::MouseButtonRelease, {90, 30});
	EXPECT_EQ(layout.DevImgs[0].X, 120);
	EXPECT_EQ(layout.DevImgs[0].Y, 40);
}

TEST(MapMouse, DeleteModeWalksOverlappingImagesFromTheTop)
{
	MAP_FIXTURE f;
	f.device->Ctrls.resize(2);
	f.device->Ctrls[1].ID = 4;
	f.device->Ctrls[1].Cfg.Name = "Fan";
	MAP_LAYOUT layout = f.Layout(false, false, false);
	// The lamp covers 100 to 115 and the fan 104 to 119 on both axes, so the click at (106, 106)
	// hits both. Later entries in DevImgs lie on top and are asked about first.
	layout.DevImgs.push_back(f.Image(100, 100)); // the lamp, below
	MAP_DEV_IMG fan = f.Image(104, 104);
	fan.DevCtrlId.CtrlId = 4;
	layout.DevImgs.push_back(fan); // the fan, on top
	MAP_VIEW view(layout);
	view.map.StartDeleteMode();
	ASSERT_TRUE(view.map.DeleteMode);

	ClearPromptHistory();
	Click(view.map, {10, 10});
	EXPECT_TRUE(PromptHistory().empty());
	EXPECT_TRUE(view.map.DeleteMode) << "a click beside every image keeps delete mode";

	// The answers are used up in order: No for the fan, then Yes for the lamp beneath it.
	ScriptPromptAnswers({QMessageBox::No, QMessageBox::Yes});
	Click(view.map, {106, 106});
	ASSERT_EQ(PromptHistory().size(), 2u);
	EXPECT_EQ(PromptHistory()[0].kind, kPromptYesNo);
	EXPECT_EQ(PromptHistory()[0].text,
	          "Do you want to delete device / control " + QString::fromStdString(f.device->Ctrls[1].GetName(true)));
	EXPECT_EQ(PromptHistory()[1].text,
	          "Do you want to delete device / control " + QString::fromStdString(f.device->Ctrls[0].GetName(true)));
	ASSERT_EQ(layout.DevImgs.size(), 1u);
	EXPECT_EQ(layout.DevImgs[0].DevCtrlId.CtrlId, 4) << "the one answered No stays";
	EXPECT_FALSE(view.map.DeleteMode);
	EXPECT_EQ(view.changes, 1);

	// A key ends delete mode without asking.
	view.map.StartDeleteMode();
	QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
	QApplication::sendEvent(&view.map, &press);
	EXPECT_FALSE(view.map.DeleteMode);
	ClearPromptHistory();
	// The fan is still at (104, 104), so this click does land on an image, yet it must act as an
	// ordinary press and release with no question.
	Click(view.map, {104, 104});
	EXPECT_TRUE(PromptHistory().empty());
	EXPECT_EQ(view.map.DragIndex, 0);
}

} // namespace

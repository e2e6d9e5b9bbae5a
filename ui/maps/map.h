#pragma once

// The view control that paints one floor-plan layout and lets the user move a placed image
// by dragging it, place an image chosen in the device-image dialog with one click, and (in
// the layout editor) remove an image by clicking it in delete mode.

#include <QCursor>
#include <QWidget>

struct MAP_LAYOUT;
struct MAP_SIZE;

class MAP : public QWidget {
	Q_OBJECT
public:
	explicit MAP(QWidget* parent = nullptr);
	~MAP() override;

	MAP_LAYOUT* MapLayout = nullptr; // the layout shown; set by the creator, not owned
	bool DeleteMode = false;
	int DragIndex = 0; // 1-based image being dragged or placed, 0 none

	// Delete mode: the next click on an image asks to remove it.
	void StartDeleteMode();
	// Placement: the image at 1-based `index` follows the pointer showing `picture`, held
	// at its point `grab`, until the next release of the left button puts it there, inside
	// the plan.
	void StartPlacement(int index, const QImage& picture, QPoint grab = {});
	// Asks whether to remove the image at 1-based `index`; true when it was removed.
	bool DeleteDevImg(int index);
	// Cancels a drag or delete mode as a key press does; true when one was active.
	bool CancelModes();

signals:
	// An image was moved or removed on the map.
	void LayoutChanged();

protected:
	void paintEvent(QPaintEvent* event) override;
	void mousePressEvent(QMouseEvent* event) override;
	void mouseReleaseEvent(QMouseEvent* event) override;
	void keyPressEvent(QKeyEvent* event) override;
	void keyReleaseEvent(QKeyEvent* event) override;

private:
	void SetPointer(const QCursor& pointer, bool keepCurrent);
	void RestorePointer();
	// The size image positions are relative to (ReferenceSize) for the view's size.
	MAP_SIZE ReferenceArea() const;
	QCursor savedCursor_;
	QPoint grab_;
};

/*
 * Exercises the element tree through small rectangles hung under real windows: linking, lookup,
 * focus, repaint areas, coordinate frames, stacking, drops, hints and deletion. Each test builds
 * its tree with MakeProbe, performs an operation and reads the result back through links,
 * rectangles or references. The anomaly counter and the list of dirty areas are shared beyond a
 * single element, so tests compare the counter with a value saved beforehand and empty the list
 * before counting. Elements that end a test without a parent are deleted by the test itself, since
 * no tree owns them.
 */
#include "ui/element.hpp"

#include <gtest/gtest.h>

#include "base/guard.hpp"
#include "ui/button.hpp"
#include "ui/label.hpp"
#include "ui/ui_test_support.hpp"
#include "ui/window.hpp"
#include "ui/window_manager.hpp"

namespace vantor {
namespace {

// A control that counts how it is asked and can be enabled.
class Probe : public Element {
  public:
    // Stores the rectangle directly instead of through SetRect, so building a probe asks for no
    // repaint and consults no parent.
    Probe(int x, int y, int w, int h) { SetRectRaw(MakeRect(x, y, x + w, y + h)); }
    using Element::SetRectRaw;
};

// Enables the probe before adding it, because AddChild normalises the focus and passes over
// disabled children. With a null parent the caller owns the result and must hand it to
// DeleteElement, as the destructor is protected.
Probe* MakeProbe(Element* parent, int x, int y, int w, int h, bool enabled) {
    auto* p = new Probe(x, y, w, h);
    if (enabled) p->Enable(true);
    if (parent != nullptr) parent->AddChild(p);
    return p;
}

class ElementTest : public UiTest {};

TEST_F(ElementTest, ChildrenAreAppendedInOrderAndFoundDepthFirst) {
    Window* w = NewWindow(10, 10, 200, 100, 215, false, nullptr);
    Element* a = MakeProbe(w, 0, 0, 10, 10, false);
    Element* b = MakeProbe(w, 10, 0, 10, 10, false);
    Element* c = MakeProbe(a, 0, 0, 5, 5, false);
    a->SetId(7);
    c->SetId(9);
    b->SetId(9);
    EXPECT_EQ(w->FirstChild(), a);
    EXPECT_EQ(a->NextSibling(), b);
    // Depth first: a's child before b.
    EXPECT_EQ(w->FindById(9), c);
    // The same id now gives b: c is a grandchild of w, and FindChild looks no deeper than direct
    // children.
    EXPECT_EQ(w->FindChild(9), b);
    EXPECT_EQ(w->FindById(7), a);
    EXPECT_EQ(w->FindById(12345), nullptr);
    EXPECT_EQ(c->GetWindow(), w);
}

TEST_F(ElementTest, RemovingAChildUnlinksItAndAStrangerIsRefused) {
    Window* w = NewWindow(10, 10, 200, 100, 215, false, nullptr);
    Element* a = MakeProbe(w, 0, 0, 10, 10, false);
    Element* stranger = MakeProbe(nullptr, 0, 0, 10, 10, false);
    EXPECT_EQ(w->RemoveChild(stranger), 0);
    EXPECT_EQ(w->RemoveChild(a), 1);
    EXPECT_EQ(a->Parent(), nullptr);
    EXPECT_EQ(w->FirstChild(), nullptr);
    // Removal hands ownership back to the test, so a needs its own delete just like the stranger
    // that was never linked.
    DeleteElement(a);
    DeleteElement(stranger);
}

TEST_F(ElementTest, AddingAChildOfAnotherParentMovesItAndCounts) {
    Window* w1 = NewWindow(10, 10, 100, 100, 215, false, nullptr);
    Window* w2 = NewWindow(200, 10, 100, 100, 215, false, nullptr);
    Element* a = MakeProbe(w1, 0, 0, 10, 10, false);
    const uint32_t before = AnomalyCount;
    EXPECT_TRUE(w2->AddChild(a));
    // The move succeeds, yet it is still counted once, because a had a parent when it was added.
    EXPECT_EQ(AnomalyCount, before + 1);
    EXPECT_EQ(a->Parent(), w2);
    EXPECT_EQ(w1->FirstChild(), nullptr);
    EXPECT_EQ(w2->FirstChild(), a);
    // Deleting w1 no longer touches a.
    DeleteElement(w1);
    EXPECT_TRUE(a->IsAlive());
}

TEST_F(ElementTest, AddingAnElementUnderItselfOrItsDescendantIsRefused) {
    Window* w = NewWindow(10, 10, 100, 100, 215, false, nullptr);
    Element* a = MakeProbe(w, 0, 0, 50, 50, false);
    Element* b = MakeProbe(a, 0, 0, 10, 10, false);
    const uint32_t before = AnomalyCount;
    EXPECT_FALSE(a->AddChild(a));
    EXPECT_FALSE(b->AddChild(a));
    // Refused on two grounds, as w is a window and also an ancestor of a, but counted once: three
    // refusals give before + 3.
    EXPECT_FALSE(a->AddChild(w));
    EXPECT_EQ(AnomalyCount, before + 3);
    EXPECT_EQ(a->Parent(), w);
    EXPECT_EQ(b->Parent(), a);
    EXPECT_EQ(b->FirstChild(), nullptr);
    // StackChild refuses the same.
    a->StackChild(a);
    EXPECT_EQ(a->Parent(), w);
}

TEST_F(ElementTest, DeletingALinkedElementUnlinksItAndItsSubtree) {
    Window* w = NewWindow(10, 10, 100, 100, 215, false, nullptr);
    Element* a = MakeProbe(w, 0, 0, 50, 50, false);
    Element* b = MakeProbe(w, 50, 0, 10, 10, false);
    // Held by reference because deleting a also deletes this child. No dispatch scope is open, so
    // a plain pointer would be left dangling.
    ElementRef<Element> child = MakeProbe(a, 0, 0, 10, 10, false);
    DeleteElement(a);
    EXPECT_EQ(w->FirstChild(), b);
    EXPECT_EQ(b->NextSibling(), nullptr);
    EXPECT_FALSE(child);
}

TEST_F(ElementTest, FocusNormalisationKeepsOneEnabledChildFocused) {
    Window* w = NewWindow(10, 10, 100, 100, 215, false, nullptr);
    Element* a = MakeProbe(w, 0, 0, 10, 10, false);
    Element* b = MakeProbe(w, 0, 0, 10, 10, true);
    Element* c = MakeProbe(w, 0, 0, 10, 10, true);
    EXPECT_FALSE(a->IsFocused());
    // b gets the focus on being added, as the first enabled child; adding c later leaves it there,
    // since one enabled child is already focused.
    EXPECT_TRUE(b->IsFocused());
    EXPECT_FALSE(c->IsFocused());
    // Two focused: both cleared, the first enabled one focused.
    c->SetFocused(true);
    w->NormalizeFocus();
    EXPECT_TRUE(b->IsFocused());
    EXPECT_FALSE(c->IsFocused());
    // All disabled: none focused.
    b->Enable(false);
    c->Enable(false);
    w->NormalizeFocus();
    EXPECT_FALSE(a->IsFocused() || b->IsFocused() || c->IsFocused());
}

TEST_F(ElementTest, SetRectRepaintsOldAndNewAreasButNothingWhenUnchanged) {
    Window* w = NewWindow(100, 100, 200, 100, 215, false, nullptr);
    Element* a = MakeProbe(w, 10, 10, 20, 20, false);
    // Drops the areas queued while the window and probe were set up, so the counts below come from
    // SetRect alone.
    ClearDirtyRects();
    a->SetRect(a->GetRect());
    EXPECT_EQ(DirtyRectCount(), 0);
    a->SetRect(MakeRect(50, 10, 70, 30));
    // Stops the test here on a wrong count, since the next lines dereference both entries.
    ASSERT_EQ(DirtyRectCount(), 2);
    // The old area comes first, in screen coordinates: the window's corner (100, 100) added to
    // (10, 10, 30, 30) gives (110, 110, 130, 130).
    EXPECT_EQ(*GetDirtyRect(0), MakeRect(110, 110, 130, 130));
    EXPECT_EQ(*GetDirtyRect(1), MakeRect(150, 110, 170, 130));
}

TEST_F(ElementTest, AContainerWhoseThirdChildAloneIsDirtyReportsItsWholeRectangle) {
    Window* w = NewWindow(100, 100, 200, 100, 215, false, nullptr);
    Element* box = MakeProbe(w, 10, 10, 100, 50, false);
    Element* c1 = MakeProbe(box, 0, 0, 10, 10, false);
    Element* c2 = MakeProbe(box, 10, 0, 10, 10, false);
    Element* c3 = MakeProbe(box, 20, 0, 10, 10, false);
    // New elements start dirty, so all four flags are cleared to leave c3 as the sole cause of the
    // repaint.
    for (Element* e : {box, c1, c2, c3})
        e->ClearDirty();
    c3->MarkDirty();
    // The box spans 10 to 110 by 10 to 60 in the window, hence 110 to 210 by 110 to 160 on screen.
    // c3 alone would cover just (130, 110, 140, 120).
    EXPECT_EQ(box->TakeDirtyRect(), MakeRect(110, 110, 210, 160));
    EXPECT_FALSE(box->IsDirty());
    EXPECT_FALSE(c3->IsDirty());
    // Taking the area consumed the flags of box and child, so asking again yields nothing.
    EXPECT_TRUE(IsRectEmpty(box->TakeDirtyRect()));
}

TEST_F(ElementTest, APlainElementTakesNoMouseEventButAcceptsADrop) {
    Element* e = MakeProbe(nullptr, 10, 10, 20, 20, true);
    EXPECT_EQ(e->HandleMouse(kMouseEventLeftPress, Point{15, 15}, Point{15, 15}), nullptr);
    EXPECT_EQ(e->AcceptDrop(Point{15, 15}, nullptr, Point{0, 0}), 1);
    // The right and bottom edges lie outside.
    EXPECT_EQ(e->AcceptDrop(Point{30, 15}, nullptr, Point{0, 0}), 0);
    EXPECT_EQ(e->AcceptDrop(Point{15, 30}, nullptr, Point{0, 0}), 0);
    DeleteElement(e);
}

TEST_F(ElementTest, StackChildBuildsAColumnOfRows) {
    Element* content = MakeProbe(nullptr, 0, 0, 0, 0, false);
    Element* r1 = MakeProbe(nullptr, 5, 5, 100, 12, false);
    Element* r2 = MakeProbe(nullptr, 0, 0, 140, 15, false);
    content->StackChild(r1);
    content->StackChild(r2);
    // The row's own position (5, 5) is discarded; its size of 100 by 12 is kept.
    EXPECT_EQ(r1->GetRect(), MakeRect(0, 0, 100, 12));
    // The second row starts at the bottom left by the first, 12, and ends at 12 + 15 = 27. The
    // content's width becomes that of the wider row, 140.
    EXPECT_EQ(r2->GetRect(), MakeRect(0, 12, 140, 27));
    EXPECT_EQ(content->GetRect(), MakeRect(0, 0, 140, 27));
    EXPECT_EQ(r2->Parent(), content);
    // Deletes both rows too, as stacking made them children.
    DeleteElement(content);
}

TEST_F(ElementTest, CoordinateFramesFollowTheParents) {
    Window* w = NewWindow(100, 50, 200, 100, 215, false, nullptr);
    Element* box = MakeProbe(w, 10, 20, 100, 50, false);
    Element* inner = MakeProbe(box, 5, 6, 10, 10, false);
    // The offset is that of the box's frame, 100 + 10 = 110 and 50 + 20 = 70; inner's own position
    // (5, 6) is not part of it.
    EXPECT_EQ(inner->ScreenOffset().x, 110);
    EXPECT_EQ(inner->ScreenOffset().y, 70);
    EXPECT_EQ(inner->LocalToScreen(inner->GetRect()), MakeRect(115, 76, 125, 86));
    // Subtracts the same offset, 120 - 110 and 80 - 70, so the result is in the frame of inner's
    // rectangle, not relative to its corner.
    const Point local = inner->ScreenToLocal(Point{120, 80});
    EXPECT_EQ(local.x, 10);
    EXPECT_EQ(local.y, 10);
}

TEST_F(ElementTest, AReferenceIsClearedWhenItsElementIsDeleted) {
    Element* e = MakeProbe(nullptr, 0, 0, 1, 1, false);
    ElementRef<Element> a(e);
    // The copy registers itself with the element separately, so deletion has to clear all three
    // references, however each was set.
    ElementRef<Element> b = a;
    ElementRef<Element> c;
    c = e;
    DeleteElement(e);
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    EXPECT_EQ(c.get(), nullptr);
}

TEST_F(ElementTest, InsideADispatchScopeDeletedElementsWaitUntilItEnds) {
    Element* e = MakeProbe(nullptr, 0, 0, 1, 1, false);
    {
        DispatchScope scope;
        DeleteElement(e);
        // Reading e after its deletion is valid here because the open scope keeps the memory;
        // after the closing brace it must not be touched.
        EXPECT_FALSE(e->IsAlive());
        EXPECT_EQ(PendingDeletions(), 1);
        // A second delete is harmless.
        DeleteElement(e);
    }
    EXPECT_EQ(PendingDeletions(), 0);
}

TEST_F(ElementTest, AHintIsCopiedAndANullHintChangesNothing) {
    Element* e = MakeProbe(nullptr, 0, 0, 1, 1, false);
    EXPECT_STREQ(e->GetHint(), "");
    std::string text = "hint";
    e->SetHint(text.c_str());
    // Altering the source string shows that the hint holds its own text.
    text = "changed";
    EXPECT_STREQ(e->GetHint(), "hint");
    e->SetHint(nullptr);
    EXPECT_STREQ(e->GetHint(), "hint");
    DeleteElement(e);
}

}  // namespace
}  // namespace vantor

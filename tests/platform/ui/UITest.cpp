/*
 * Runs the UI layer on a small scene built by one fixture: tests queue pointer events, step the
 * world so the events are handled, then read the outcome from a hit counter, the joystick or the
 * draw list. Layout and scale are computed when asked for, so those tests change a property and
 * query at once without a step. Expected coordinates follow from the fixture's sizes and
 * positions, with the origin at the lower left and y pointing up. Changing the fixture's geometry
 * therefore means recomputing numbers in many tests.
 */
#include "platform/animation/AnimationSystem.h"
#include "platform/animation/ClipPlayer.h"
#include "platform/input/InputSystem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/Panel.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UISystem.h"
#include "tests/support/TestWorld.h"

#include <glm/geometric.hpp>

#include <cmath>
#include <set>

using namespace platform;

namespace {

/// Counts calls of its operation "Hit".
class Target : public Component {
    GIANTS_COMPONENT(Target)
public:
    int hits = 0;
    // Returning true reports the operation as handled. Other names go to the base class, and the
    // test of broken targets expects such a name to end in a logged error.
    bool CallOperation(std::string_view name) override {
        if (name == "Hit") {
            ++hits;
            return true;
        }
        return Component::CallOperation(name);
    }
};

/// A portrait canvas at its reference size (1 unit = 1 pixel): a HUD panel
/// with two buttons, a start panel with one, and a joystick zone over the
/// lower-left quarter.
class UITest : public testing_support::WorldTest {
protected:
    UITest() : input(InputSystem::Install(*world)), ui(UISystem::Install(*world)) {
        AnimationSystem::Install(*world);
        canvas = &world->CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        hud = &Element("HUD", canvas, {0, 0}, {1080, 1920});
        hud->AddComponent<Panel>();
        start = &Element("StartUI", canvas, {0, 0}, {1080, 1920});
        start->AddComponent<Panel>();
        fire = &MakeButton("Fire", hud, {300, 600});   // centre (840, 1560)
        cover = &MakeButton("Cover", hud, {300, 600}); // on top of Fire: same place, later sibling
        go = &MakeButton("Start", start, {0, -400});   // centre (540, 560), x 440..640
        target = &world->CreateObject("Target").AddComponent<Target>();
        // Both buttons report to the same counter, so a test that taps more than one of them
        // cannot tell from hits alone which was clicked.
        fire->GetComponent<Button>()->AddTarget(*target, "Hit");
        go->GetComponent<Button>()->AddTarget(*target, "Hit");
        // Cover lies exactly over Fire and would take the taps meant for it, so it stays hidden
        // until a test needs it.
        cover->SetActive(false);

        SceneObject& zone = Element("Joystick", canvas, {0, 0}, {540, 960});
        RectTransform& zr = *zone.GetComponent<RectTransform>();
        // With anchors and pivot all at zero, position (0, 0) puts the zone's own corner on the
        // canvas corner, so it covers x 0..540 and y 0..960.
        zr.anchorMin = zr.anchorMax = zr.pivot = Vec2(0.0f); // lower-left quarter
        stick = &zone.AddComponent<Joystick>();
        SceneObject& bg = Element("Background", &zone, {0, 0}, {300, 300});
        SceneObject& handle = Element("Handle", &bg, {0, 0}, {120, 120});
        // The parts are assigned after the component was added, because they are children of the
        // zone and need it to exist first.
        stick->background = bg.GetComponent<RectTransform>();
        stick->handle = handle.GetComponent<RectTransform>();
        // In canvas units. The limited deflections expected in the joystick tests are worked out
        // from this value.
        stick->radius = 100.0f;
        bg.SetActive(false);
        Step();
    }

    // With the default anchors and pivot, position is the offset of the element's centre from its
    // parent's centre. In a 1080 x 1920 parent, (300, 600) gives the centre (540 + 300, 960 + 600)
    // = (840, 1560).
    SceneObject& Element(const char* name, SceneObject* parent, Vec2 position, Vec2 size) {
        SceneObject& o = world->CreateObject(name, parent);
        o.AddComponent<RectTransform>(position, size);
        return o;
    }
    // Buttons are 200 x 100 around their centre, so Fire spans x 740..940 and y 1510..1610. The
    // tap tests depend on these bounds.
    SceneObject& MakeButton(const char* name, SceneObject* parent, Vec2 position) {
        SceneObject& o = Element(name, parent, position, {200, 100});
        o.AddComponent<Image>("button");
        o.AddComponent<Button>();
        return o;
    }
    // Press and release are handled in separate frames. The point is in window pixels, which equal
    // canvas units only while the window has the reference size.
    void Tap(Vec2 pixels) {
        input.Queue(InputEvent::Down(pixels));
        Step();
        input.Queue(InputEvent::Up(pixels));
        Step();
    }

    InputSystem& input;
    UISystem& ui;
    SceneObject *canvas, *hud, *start, *fire, *cover, *go;
    Target* target;
    Joystick* stick;
};

TEST_F(UITest, LayoutPlacesAnchoredElementsInCanvasUnits) {
    // The centre (840, 1560) less half the size, (100, 50), gives the corner (740, 1510).
    const UIRect r = fire->GetComponent<RectTransform>()->CanvasRect();
    EXPECT_EQ(r.min, Vec2(740.0f, 1510.0f));
    EXPECT_EQ(r.size, Vec2(200.0f, 100.0f));
    RectTransform& bar =
        *world->CreateObject("Bar", hud).AddComponent<RectTransform>().Object().GetComponent<RectTransform>();
    bar.anchorMin = {0.0f, 1.0f};
    bar.anchorMax = {1.0f, 1.0f};
    bar.pivot = {0.5f, 1.0f};
    bar.sizeDelta = {-40.0f, 50.0f}; // full width minus 20 on each side, 50 high, at the top
    const UIRect b = bar.CanvasRect();
    // The anchors span the parent's full width, so the width is 1080 - 40 = 1040, centred to start
    // at x 20. The pivot sits on the top edge at 1920, so the bar starts 50 lower, at 1870.
    EXPECT_EQ(b.min, Vec2(20.0f, 1870.0f));
    EXPECT_EQ(b.size, Vec2(1040.0f, 50.0f));
}

TEST_F(UITest, ALayoutGroupLinesUpTheActiveEntriesMadeFromATemplate) {
    SceneObject& list = Element("GunList", hud, {0, 0}, {1000, 200}); // x 40..1040, y 860..1060
    LayoutGroup& group = list.AddComponent<LayoutGroup>();
    group.spacing = 10.0f;
    group.paddingStart = 20.0f;
    SceneObject& tpl = world->CreateTemplate("GunItem");
    tpl.AddComponent<RectTransform>(Vec2(500, 500), Vec2(150, 100)); // its own position is ignored
    std::vector<RectTransform*> items;
    for (int i = 0; i < 3; ++i)
        items.push_back(world->Instantiate(tpl, &list).GetComponent<RectTransform>());
    // The first entry starts at 40 + 20 padding = 60, and each next one 150 + 10 = 160 further on:
    // 220, then 380. Across the row, entries are centred: 960 - 50 = 910.
    EXPECT_EQ(items[0]->CanvasRect().min, Vec2(60.0f, 910.0f));
    EXPECT_EQ(items[1]->CanvasRect().min, Vec2(220.0f, 910.0f));
    EXPECT_EQ(items[2]->CanvasRect().min, Vec2(380.0f, 910.0f));
    items[1]->Object().SetActive(false);
    EXPECT_EQ(items[2]->CanvasRect().min, Vec2(220.0f, 910.0f)) << "a hidden entry takes no room";
    group.direction = LayoutGroup::Direction::Column;
    // A column centres entries horizontally, 540 - 75 = 465, and fills from the top edge at 1060
    // downwards. The third entry is the second visible one, so it lies another 100 + 10 lower,
    // which makes 210 in all.
    EXPECT_EQ(items[0]->CanvasRect().min, Vec2(465.0f, 1060.0f - 20.0f - 100.0f));
    EXPECT_EQ(items[2]->CanvasRect().min, Vec2(465.0f, 1060.0f - 20.0f - 210.0f));
    group.SetEnabled(false);
    // Without the group, the template's own position counts again: (500, 500) from the list's
    // centre (540, 960).
    EXPECT_EQ(items[0]->CanvasRect().Center(), Vec2(1040.0f, 1460.0f)) << "back to its own anchoring";
}

TEST_F(UITest, CanvasScalesToFitTheReferenceAreaInTheWindow) {
    struct Case {
        Vec2 screen;
        float scale;
        Vec2 canvasSize;
    };
    // The scale is the smaller of width / 1080 and height / 1920, so the whole reference area
    // fits. At 1920 x 1080 that is min(1.78, 0.5625), and the canvas becomes 1920 / 0.5625 =
    // 3413.33 units wide and 1920 high.
    const Case cases[] = {
        {{1080, 1920}, 1.0f, {1080, 1920}},
        {{540, 960}, 0.5f, {1080, 1920}},
        {{1920, 1080}, 0.5625f, {3413.333f, 1920}},
        {{1080, 1000}, 1000.0f / 1920.0f, {2073.6f, 1920}},
    };
    const Canvas& c = *canvas->GetComponent<Canvas>();
    for (const Case& k : cases) {
        input.SetScreenSize(k.screen);
        EXPECT_NEAR(c.ScaleFactor(), k.scale, 1e-5f) << k.screen.x << "x" << k.screen.y;
        EXPECT_NEAR(c.Rect().size.x, k.canvasSize.x, 0.01f);
        EXPECT_NEAR(c.Rect().size.y, k.canvasSize.y, 0.01f);
    }
    // In a half-size window the button is at half the pixels, and a tap there hits it.
    input.SetScreenSize({540, 960});
    const UIRect px = fire->GetComponent<RectTransform>()->ScreenRect();
    EXPECT_EQ(px.Center(), Vec2(420.0f, 780.0f));
    Tap({420.0f, 780.0f});
    EXPECT_EQ(target->hits, 1);
}

TEST_F(UITest, APressThatGoesDownAndUpOnTheSameVisibleButtonClicksIt) {
    struct Case {
        const char* what;
        Vec2 down, up;
        int hits;
    };
    // The border belongs to the button: its corner (740, 1510) is hit, while x 739 misses. Where
    // press and release differ, only one of the two lies on the button, and neither order may
    // click.
    const Case cases[] = {
        {"tap in the middle", {840, 1560}, {840, 1560}, 1},
        {"tap on the border", {740, 1510}, {740, 1510}, 1},
        {"slid off before release", {840, 1560}, {600, 1560}, 0},
        {"pressed elsewhere, released on it", {600, 1560}, {840, 1560}, 0},
        {"just outside", {739, 1560}, {739, 1560}, 0},
    };
    for (const Case& c : cases) {
        // The counter keeps growing over the cases, so each one is judged by the difference it
        // makes.
        const int before = target->hits;
        input.Queue(InputEvent::Down(c.down));
        Step();
        input.Queue(InputEvent::Up(c.up));
        Step();
        EXPECT_EQ(target->hits - before, c.hits) << c.what;
    }
    // Only the two taps that stayed on the button count as clicks.
    EXPECT_EQ(fire->GetComponent<Button>()->ClickCount(), 2);
}

TEST_F(UITest, HiddenDisabledAndCoveredButtonsAreNotClicked) {
    struct Case {
        const char* what;
        std::function<void()> arrange, undo;
    };
    Button& b = *fire->GetComponent<Button>();
    // Each case puts one obstacle in place and removes it again, so no two of them act together.
    // Cover has no target, so a press it takes leaves the counter at 0.
    const Case cases[] = {
        {"its panel hidden", [&] { hud->SetActive(false); }, [&] { hud->SetActive(true); }},
        {"its object hidden", [&] { fire->SetActive(false); }, [&] { fire->SetActive(true); }},
        {"not interactable", [&] { b.interactable = false; }, [&] { b.interactable = true; }},
        {"the component disabled", [&] { b.SetEnabled(false); }, [&] { b.SetEnabled(true); }},
        {"a later sibling lies on top", [&] { cover->SetActive(true); }, [&] { cover->SetActive(false); }},
    };
    for (const Case& c : cases) {
        c.arrange();
        Tap({840, 1560});
        EXPECT_EQ(target->hits, 0) << c.what;
        c.undo();
    }
    // Shows that the zeros above came from the obstacles and not from a tap that misses the
    // button.
    Tap({840, 1560});
    EXPECT_EQ(target->hits, 1) << "clickable again once shown";
    // Hidden between press and release: no click either.
    input.Queue(InputEvent::Down({840, 1560}));
    Step();
    // The release comes at the point of the press, so the hidden panel is the only reason for the
    // missing click.
    hud->SetActive(false);
    input.Queue(InputEvent::Up({840, 1560}));
    Step();
    EXPECT_EQ(target->hits, 1);
}

TEST_F(UITest, ElementsOnTopTakeThePressAndLabelsPassItToTheirButton) {
    struct Case {
        const char* what;
        std::function<void(SceneObject& overlay)> arrange;
        int hits;
    };
    const Case cases[] = {
        {"a picture over the button blocks it", [](SceneObject& o) { o.AddComponent<Image>("veil"); }, 0},
        {"a picture that lets presses through",
         [](SceneObject& o) { o.AddComponent<Image>("veil").raycastTarget = false; }, 1},
        {"a hidden picture", [](SceneObject& o) { o.AddComponent<Image>("veil").SetEnabled(false); }, 1},
        {"a label over the button does not block", [](SceneObject& o) { o.AddComponent<Text>("hi"); }, 1},
        {"a label that takes the pointer does",
         [](SceneObject& o) { o.AddComponent<Text>("hi").raycastTarget = true; }, 0},
    };
    for (const Case& c : cases) {
        // The overlay fills the canvas and is made last among its children, so it lies over
        // everything, Fire included. What the case adds to it decides whether it takes the press.
        SceneObject& overlay = Element("Overlay", canvas, {0, 0}, {1080, 1920});
        c.arrange(overlay);
        const int before = target->hits;
        Tap({840, 1560});
        EXPECT_EQ(target->hits - before, c.hits) << c.what;
        // Removal is followed by a step, so that the next case starts without this overlay.
        world->Destroy(overlay);
        Step();
    }
    // A label (taking the pointer) and a picture inside the button press the button.
    SceneObject& label = Element("Label", fire, {0, 0}, {100, 50});
    label.AddComponent<Text>("Fire").raycastTarget = true;
    label.AddComponent<Image>("icon");
    const int before = target->hits;
    Tap({840, 1560});
    EXPECT_EQ(target->hits - before, 1);
    // RaycastTop gives the front-most object that takes the pointer, here the label. HitTest goes
    // on to the button that the press belongs to, here the label's parent.
    EXPECT_EQ(ui.RaycastTop({840, 1560}), &label);
    EXPECT_EQ(ui.HitTest({840, 1560}), fire->GetComponent<Button>());
    fire->GetComponent<Button>()->interactable = false;
    EXPECT_EQ(ui.HitTest({840, 1560}), nullptr)
        << "a button that is not interactable takes the press and ignores it";
}

TEST_F(UITest, ClickCallsTargetsAndListenersAndReportsBrokenTargets) {
    Button& b = *go->GetComponent<Button>();
    int heard = 0;
    b.AddListener([&] { ++heard; });
    b.AddTarget(*target, "Nope");
    // The button now has one working target, one with an unknown operation and one whose object is
    // destroyed before the tap. The broken two must be logged without keeping the working target
    // or the listener from being called.
    SceneObject& gone = world->CreateObject("Gone");
    b.AddTarget(gone.AddComponent<Target>(), "Hit");
    world->Destroy(gone);
    Step();
    Tap({600, 560}); // (540, 560) lies on the joystick zone's border, and the zone is on top
    EXPECT_EQ(target->hits, 1);
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(log->Contains("button \"Start\": Target has no operation named \"Nope\"", LogLevel::Error));
    EXPECT_TRUE(log->Contains("button \"Start\": the target of \"Hit\" no longer exists", LogLevel::Error));
}

TEST_F(UITest, ButtonTargetsOfACopiedTemplatePointAtTheCopy) {
    SceneObject& tpl = world->CreateTemplate("Item");
    tpl.AddComponent<RectTransform>(Vec2(0, 700), Vec2(100, 100));
    Target& own = tpl.AddComponent<Target>();
    // The target is a component of the template itself. Instantiating must redirect it to the
    // matching component of the copy, or a tap on the copy would count on the template.
    tpl.AddComponent<Button>().AddTarget(own, "Hit");
    SceneObject& copy = world->Instantiate(tpl, start);
    Step();
    // The copy's centre is the panel's centre plus the template's position: (540, 960 + 700).
    Tap({540, 1660});
    EXPECT_EQ(copy.GetComponent<Target>()->hits, 1);
    EXPECT_EQ(own.hits, 0);
}

TEST_F(UITest, FloatingJoystickAppearsUnderThePointerDeflectsWithinItsRadiusAndReleases) {
    RectTransform& bg = *stick->background;
    EXPECT_FALSE(bg.Object().ActiveSelf()) << "hidden at rest";
    EXPECT_EQ(stick->Deflection(), Vec2(0.0f));

    // The point is inside the zone but away from the base's resting place, so the base must move
    // for its centre to match.
    input.Queue(InputEvent::Down({200, 300}));
    Step();
    EXPECT_TRUE(stick->IsPressed());
    EXPECT_TRUE(bg.Object().ActiveInHierarchy());
    EXPECT_EQ(bg.CanvasRect().Center(), Vec2(200.0f, 300.0f)) << "appears under the pointer";
    EXPECT_EQ(stick->Deflection(), Vec2(0.0f));

    struct Case {
        Vec2 pointer;
        Vec2 deflection;
    };
    // The offset is taken from the press point (200, 300). In the far case (-300, -400) has length
    // 500 and is scaled by 100 / 500 to (-60, -80). That pointer is outside the zone and even the
    // canvas, yet a stick already held keeps following it.
    const Case cases[] = {
        {{230, 340}, {30, 40}},               // inside the radius: the offset itself
        {{200, 300}, {0, 0}},                 // back to the centre
        {{500, 300}, {100, 0}},               // limited to the radius
        {{200 - 300, 300 - 400}, {-60, -80}}, // far away down-left: the radius along that direction
        {{200, 301}, {0, 1}},
    };
    for (const Case& c : cases) {
        input.Queue(InputEvent::Move(c.pointer));
        Step();
        EXPECT_NEAR(stick->Deflection().x, c.deflection.x, 1e-3f) << c.pointer.x << "," << c.pointer.y;
        EXPECT_NEAR(stick->Deflection().y, c.deflection.y, 1e-3f) << c.pointer.x << "," << c.pointer.y;
        EXPECT_LE(glm::length(stick->Deflection()), stick->radius + 1e-3f);
    }
    input.Queue(InputEvent::Move({300, 300}));
    Step();
    // The offset of 100 equals the radius, so the direction is at full length to the right.
    EXPECT_EQ(stick->Direction(), Vec2(1.0f, 0.0f));
    EXPECT_EQ(stick->Horizontal(), 1.0f);
    EXPECT_EQ(stick->Vertical(), 0.0f);
    // The handle's anchored position is the deflection that game code reads.
    EXPECT_EQ(stick->handle->anchoredPosition, Vec2(100.0f, 0.0f));

    input.Queue(InputEvent::Up({300, 300}));
    Step();
    EXPECT_FALSE(stick->IsPressed());
    EXPECT_EQ(stick->handle->anchoredPosition, Vec2(0.0f));
    EXPECT_FALSE(bg.Object().ActiveSelf());
    EXPECT_EQ(target->hits, 0);
}

TEST_F(UITest, PressesOutsideTheZoneOrOnAHiddenJoystickDoNotMoveIt) {
    // The zone ends at x 540, so neither the press nor the move touches it.
    input.Queue(InputEvent::Down({800, 300})); // right of the zone
    input.Queue(InputEvent::Move({700, 300}));
    Step();
    EXPECT_FALSE(stick->IsPressed());
    EXPECT_EQ(stick->Deflection(), Vec2(0.0f));
    // Ends this press, so that the next part begins with a new one.
    input.Queue(InputEvent::Up({700, 300}));
    Step();

    stick->Object().SetActive(false);
    input.Queue(InputEvent::Down({200, 300}));
    input.Queue(InputEvent::Move({250, 300}));
    Step();
    EXPECT_EQ(stick->Deflection(), Vec2(0.0f));
    input.Queue(InputEvent::Up({250, 300}));
    Step();

    // Hidden while held: it lets go and is at rest when shown again.
    stick->Object().SetActive(true);
    input.Queue(InputEvent::Down({200, 300}));
    input.Queue(InputEvent::Move({250, 300}));
    Step();
    EXPECT_EQ(stick->Deflection(), Vec2(50.0f, 0.0f));
    // There is no step between hiding and showing, so the stick must be reset by the change of
    // state itself and not by a later frame.
    stick->Object().SetActive(false);
    stick->Object().SetActive(true);
    EXPECT_EQ(stick->Deflection(), Vec2(0.0f));
    EXPECT_FALSE(stick->IsPressed());
}

TEST_F(UITest, AJoystickWhosePartsAreSetAfterItWasEnabledStartsAtRest) {
    // Made outside a scene load, the component is enabled as it is added; its
    // parts come afterwards, the base visible and the knob off centre.
    stick->Object().SetActive(false);
    SceneObject& zone = Element("Stick2", canvas, {0, 0}, {540, 960});
    RectTransform& zr = *zone.GetComponent<RectTransform>();
    zr.anchorMin = zr.anchorMax = zr.pivot = Vec2(0.0f);
    Joystick& late = zone.AddComponent<Joystick>();
    SceneObject& bg = Element("Background", &zone, {0, 0}, {300, 300});
    // The handle's anchored position is what is read as the deflection, so this offset of 20 would
    // show as (20, 0) if the stick did not centre it at the start.
    SceneObject& knob = Element("Handle", &bg, {20, 0}, {120, 120});
    late.background = bg.GetComponent<RectTransform>();
    late.handle = knob.GetComponent<RectTransform>();
    Step();
    EXPECT_FALSE(bg.ActiveSelf()) << "the base is hidden from the first frame";
    EXPECT_EQ(late.Deflection(), Vec2(0.0f));

    // A press in the frame the joystick first runs is kept.
    SceneObject& zone3 = Element("Stick3", canvas, {0, 0}, {540, 960});
    RectTransform& z3 = *zone3.GetComponent<RectTransform>();
    z3.anchorMin = z3.anchorMax = z3.pivot = Vec2(0.0f);
    // Hidden so that the new stick over the same area is the only one left to take the press.
    late.Object().SetActive(false);
    Joystick& fresh = zone3.AddComponent<Joystick>();
    SceneObject& bg3 = Element("Background", &zone3, {0, 0}, {300, 300});
    fresh.background = bg3.GetComponent<RectTransform>();
    fresh.handle = Element("Handle", &bg3, {0, 0}, {120, 120}).GetComponent<RectTransform>();
    // Both events are queued before the first step after the stick was made, so its initial reset
    // must not wipe out the press.
    input.Queue(InputEvent::Down({200, 300}));
    input.Queue(InputEvent::Move({230, 340}));
    Step();
    EXPECT_TRUE(fresh.IsPressed());
    EXPECT_TRUE(bg3.ActiveSelf());
    // The offset (30, 40) has length 50. The radius is not set in this test, so the expectation
    // holds only while the default radius is at least 50.
    EXPECT_EQ(fresh.Deflection(), Vec2(30.0f, 40.0f));
    input.Queue(InputEvent::Up({230, 340}));
    Step();
    EXPECT_FALSE(bg3.ActiveSelf());
}

TEST_F(UITest, DrawListWalksVisibleElementsBackToFrontWithFillClamped) {
    struct Case {
        float set;
        float drawn;
    };
    const Case cases[] = {{0.6f, 0.6f}, {-0.25f, 0.0f}, {1.5f, 1.0f}, {0.0f, 0.0f}, {NAN, 0.0f}};
    SceneObject& barObject = Element("HealthBar", hud, {0, 800}, {600, 40});
    Image& bar = barObject.AddComponent<Image>("bar");
    bar.type = Image::Type::Filled;
    Text& label = Element("TitanNum", hud, {0, 700}, {300, 80}).AddComponent<Text>("3/5");
    label.fontSize = 50.0f;
    for (const Case& c : cases) {
        // The image keeps the value as given, and clamping to 0..1 happens only when it is drawn:
        // 1.5 reads back as 1.5 but is drawn as 1. NaN is drawn as 0.
        bar.SetFillAmount(c.set);
        // NaN never equals itself, so reading it back cannot be checked with EXPECT_EQ.
        if (!std::isnan(c.set)) {
            EXPECT_EQ(bar.FillAmount(), c.set) << "kept as set";
        }
        const auto items = ui.DrawList();
        const auto it = std::find_if(items.begin(), items.end(),
                                     [](const UIDrawItem& i) { return i.path == "Canvas/HUD/HealthBar"; });
        // Fatal when the bar is not listed, because the iterator is dereferenced right after.
        ASSERT_NE(it, items.end());
        EXPECT_EQ(it->fill, c.drawn) << c.set;
        EXPECT_EQ(it->sprite, "bar");
    }
    input.SetScreenSize({540, 960});
    std::vector<std::string> order;
    float textPixels = 0;
    ui.Visit([&](const UIDrawItem& i) {
        order.push_back(i.path);
        if (i.kind == UIDrawItem::Kind::Text) textPixels = i.fontSize;
    });
    // The panels and the joystick parts carry no picture or text and so produce no items. Cover
    // has a picture but is hidden.
    EXPECT_EQ(order, (std::vector<std::string>{"Canvas/HUD/Fire", "Canvas/HUD/HealthBar",
                                               "Canvas/HUD/TitanNum", "Canvas/StartUI/Start"}))
        << "hidden elements are skipped; parents before children, siblings in order";
    // The half-size window gives a scale of 0.5, so 50 units become 25 pixels.
    EXPECT_EQ(textPixels, 25.0f) << "font size in pixels follows the canvas scale";
}

TEST_F(UITest, AFadeClipOnAPanelFadesEverythingDrawnBelowIt) {
    auto fade = std::make_shared<AnimationClip>();
    fade->name = "BlackOnEnable";
    fade->length = 1.0f;
    fade->Curve("alpha", {{0.0f, 1.0f}, {1.0f, 0.0f}});
    // The panel is hidden while the player is set up, so that the clip and the automatic start are
    // in place when it is enabled.
    hud->SetActive(false);
    ClipPlayer& player = hud->AddComponent<ClipPlayer>();
    player.AddClip(fade);
    player.playAutomatically = true;
    hud->SetActive(true);
    Step(1, 0.25f);
    const auto alphaOf = [&](const std::string& path) {
        for (const UIDrawItem& i : ui.DrawList())
            if (i.path == path) return i.alpha;
        // No real alpha is negative, so a path missing from the draw list fails the checks instead
        // of passing as faded out.
        return -1.0f;
    };
    // The curve falls in a line from 1 to 0 over one second, so after 0.25 s it stands at 0.75.
    EXPECT_NEAR(alphaOf("Canvas/HUD/Fire"), 0.75f, 1e-5f);
    EXPECT_EQ(alphaOf("Canvas/StartUI/Start"), 1.0f) << "outside the faded panel";
    // Four more steps bring the time to 1.25 s, past the clip's length of 1 s.
    Step(4, 0.25f);
    EXPECT_NEAR(alphaOf("Canvas/HUD/Fire"), 0.0f, 1e-6f) << "holds the clip's last value";
}

TEST_F(UITest, ButtonsAreFoundByNameOrPathAndHiddenOnesAreToldApart) {
    struct Case {
        const char* name;
        const char* found; // path of the found button, or "" for none
        bool hidden;
    };
    // A partial path must match whole names: "HUD/Fire" finds the button, but "UD/Fire" does not,
    // although it is the tail of that text. Cover gives no button but sets hidden, which tells it
    // apart from a name that does not exist.
    const Case cases[] = {
        {"Fire", "Canvas/HUD/Fire", false},
        {"HUD/Fire", "Canvas/HUD/Fire", false},
        {"Canvas/StartUI/Start", "Canvas/StartUI/Start", false},
        {"Cover", "", true},
        {"UD/Fire", "", false},
        {"Nothing", "", false},
    };
    for (const Case& c : cases) {
        const auto r = ui.FindButton(*world, c.name);
        EXPECT_EQ(r.button ? ObjectPath(r.button->Object()) : std::string(), c.found) << c.name;
        EXPECT_EQ(r.hidden, c.hidden) << c.name;
    }
    EXPECT_EQ(ui.FindJoystick(), stick);
}

TEST_F(UITest, SiblingsThatShareANameHaveDistinctPathsByTheirPlaceAmongThem) {
    // A list made from one template: every copy is "Entry(Clone)".
    SceneObject& tpl = world->CreateTemplate("Entry");
    tpl.AddComponent<RectTransform>(Vec2(0.0f), Vec2(200.0f, 100.0f));
    world->CreateObject("Label", &tpl).AddComponent<Text>("gun");
    SceneObject& list = Element("List", hud, {0, 0}, {1080, 400});
    std::vector<SceneObject*> entries;
    for (int i = 0; i < 3; ++i)
        entries.push_back(&world->Instantiate(tpl, &list));
    entries[1]->SetActive(false);
    // The fixture's canvas came first and keeps the bare name, so this one becomes "Canvas#2".
    world->CreateObject("Canvas"); // a second root of the same name
    world->CreateObject("Other", &list);

    struct Case {
        const SceneObject* object;
        const char* path;
    };
    const Case cases[] = {
        {entries[0], "Canvas/HUD/List/Entry(Clone)"},
        {entries[1], "Canvas/HUD/List/Entry(Clone)#2"}, // inactive ones keep their place
        {entries[2], "Canvas/HUD/List/Entry(Clone)#3"},
        {entries[2]->Child(0), "Canvas/HUD/List/Entry(Clone)#3/Label"},
        {fire, "Canvas/HUD/Fire"},
        {&tpl, "Entry"},
    };
    // Builds the paths of the whole world at once, and they must agree with those ObjectPath works
    // out for one object.
    const auto all = ObjectPaths(*world);
    for (const Case& c : cases) {
        EXPECT_EQ(ObjectPath(*c.object), c.path);
        // The template is checked through ObjectPath alone and is not looked up in the map.
        if (c.object != &tpl) {
            EXPECT_EQ(all.at(c.object), c.path);
        }
    }
    EXPECT_EQ(all.size(), world->Objects().size());
    std::set<std::string> distinct;
    // The insertion reports false for a path already in the set, which names the duplicate in the
    // failure message.
    for (const auto& [object, path] : all)
        EXPECT_TRUE(distinct.insert(path).second) << path << " is not unique";
    EXPECT_TRUE(distinct.count("Canvas#2"));

    std::vector<std::string> drawn;
    for (const UIDrawItem& i : ui.DrawList())
        if (i.kind == UIDrawItem::Kind::Text) drawn.push_back(i.path);
    // The inactive second entry is not drawn, yet the third keeps its "#3", so a drawn path still
    // leads to the right object.
    EXPECT_EQ(drawn, (std::vector<std::string>{"Canvas/HUD/List/Entry(Clone)/Label",
                                               "Canvas/HUD/List/Entry(Clone)#3/Label"}));

    // Once the first is gone, the next one takes the bare name.
    world->Destroy(*entries[0]);
    Step();
    // The number is the place among the siblings present now, so a path kept from before a removal
    // may name another object: the former "#3" is now "#2".
    EXPECT_EQ(ObjectPath(*entries[2]), "Canvas/HUD/List/Entry(Clone)#2");
}

TEST_F(UITest, FindButtonTakesTheTopMostVisibleInteractableMatch) {
    // Two buttons of one name where one lies over the other, as copies of a template would.
    SceneObject& back = MakeButton("Dup", hud, {-300, 0});
    SceneObject& front = MakeButton("Dup", hud, {-300, 0});
    // A canvas drawn below the first one holds another "Start".
    SceneObject& under = world->CreateObject("Under");
    // A negative order puts this canvas below the fixture's, although it was made later.
    under.AddComponent<Canvas>().sortingOrder = -1;
    // At the same place as the fixture's "Start", so the order of the canvases alone decides
    // between the two.
    SceneObject& low = MakeButton("Start", &under, {0, -400});
    fire->GetComponent<Button>()->controlName = "Shoot";
    cover->GetComponent<Button>()->controlName = "Veiled";
    Step();

    struct Case {
        const char* name;
        const SceneObject* found; // null: none
        bool hidden;
    };
    // A plain name or control name can match several buttons, of which the top-most usable one is
    // returned. A path stands for exactly one object, even when another button covers it.
    const Case cases[] = {
        {"Dup", &front, false},    // the object name: both match, the one on top wins
        {"HUD/Dup", &back, false}, // a path names one object: the bare one is the first
        {"Canvas/HUD/Dup#2", &front, false},
        {"Dup#2", &front, false},
        {"Canvas/HUD/Dup", &back, false}, // the bare path names the first of them
        {"Start", go, false},             // its canvas lies over "Under"
        {"Under/Start", &low, false},
        {"Shoot", fire, false},    // the control name the game registered
        {"Fire", fire, false},     // the object's own name still works
        {"Veiled", nullptr, true}, // a hidden button's control name
    };
    for (const Case& c : cases) {
        const auto r = ui.FindButton(*world, c.name);
        EXPECT_EQ(r.button ? &r.button->Object() : nullptr, c.found) << c.name;
        EXPECT_EQ(r.hidden, c.hidden) << c.name;
    }

    front.GetComponent<Button>()->interactable = false;
    EXPECT_EQ(ui.FindButton(*world, "Dup").button, back.GetComponent<Button>())
        << "a match that cannot be pressed is passed over";
    // One match is now hidden, and the other is visible but cannot be pressed. No button is
    // returned, and hidden is set on account of the first.
    back.SetActive(false);
    const auto none = ui.FindButton(*world, "Dup");
    EXPECT_EQ(none.button, nullptr);
    EXPECT_TRUE(none.hidden);
}

} // namespace

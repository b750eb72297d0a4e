/*
 * Checks how renderers share materials until one is written to, and which renderers the draw list
 * returns in what order. No frame is drawn; the tests compare pointers, colours and names.
 * SharedMaterial only looks, while GetMaterial and GetMaterials give the renderer its own copy of
 * a shared material first, so the choice of call decides what each test proves.
 */
#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "platform/render/MaterialLibrary.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "tests/support/TestWorld.h"

using namespace platform;

namespace {

class RendererTest : public testing_support::WorldTest {
protected:
    // The library is shared by the whole process, so it is emptied on both sides of a test:
    // nothing registered earlier leaks in, and "Stone" does not leak out.
    RendererTest() { MaterialLibrary::Clear(); }
    ~RendererTest() override { MaterialLibrary::Clear(); }
};

TEST_F(RendererTest, ChangingOneCopysAlphaLeavesTheTemplateAndOtherCopiesAlone) {
    MaterialPtr stone = MaterialLibrary::Add(Material::Make("Stone", Color{0.6f, 0.5f, 0.4f, 1}));
    SceneObject& t = world->CreateTemplate("House");
    auto& tr = t.AddComponent<MeshRenderer>();
    tr.SetMesh(MeshRef::Box());
    tr.SetMaterial(MaterialLibrary::Get("Stone"));

    SceneObject& a = world->Instantiate(t);
    SceneObject& b = world->Instantiate(t);
    auto* ra = a.GetComponent<Renderer>();
    auto* rb = b.GetComponent<Renderer>();
    ASSERT_TRUE(ra && rb);
    EXPECT_EQ(ra->SharedMaterial(), stone) << "copies share until written";

    // This call swaps the shared pointer in `a` for a private copy, so the write below must not
    // reach the other holders of "Stone": the template and `b`.
    Material& own = ra->GetMaterial();
    own.SetColor(own.GetColor().WithAlpha(0.5f));

    EXPECT_EQ(ra->SharedMaterial()->GetColor(), (Color{0.6f, 0.5f, 0.4f, 0.5f}));
    EXPECT_EQ(ra->SharedMaterial()->Name(), "Stone (Instance)");
    EXPECT_TRUE(ra->OwnsMaterial());
    EXPECT_EQ(stone->GetColor().a, 1.0f) << "the shared material";
    EXPECT_EQ(tr.SharedMaterial(), stone) << "the template";
    EXPECT_EQ(rb->SharedMaterial(), stone) << "the other copy";
    EXPECT_FALSE(rb->OwnsMaterial());
    EXPECT_EQ(&ra->GetMaterial(), &own) << "the copy is made once";
}

TEST_F(RendererTest, CopyingARendererCopiesWhatItOwns) {
    SceneObject& original = world->CreateObject("Giant");
    auto& r = original.AddComponent<SkinnedMeshRenderer>();
    r.SetMaterial(Material::Make("Skin", Color::Green()));
    // Leaves the original owning a red copy while "Skin" itself stays green, so a clone that took
    // the shared material instead would show the wrong colour.
    r.GetMaterial().SetColor(Color::Red());

    SceneObject& clone = world->Instantiate(original);
    auto* rc = clone.GetComponent<SkinnedMeshRenderer>();
    ASSERT_TRUE(rc);
    EXPECT_EQ(rc->SharedMaterial()->GetColor(), Color::Red()) << "the clone starts as the original looked";
    EXPECT_NE(rc->SharedMaterial(), r.SharedMaterial()) << "but with its own material";
    rc->GetMaterial().SetColor(Color::Blue());
    EXPECT_EQ(r.SharedMaterial()->GetColor(), Color::Red());
}

TEST_F(RendererTest, MaterialSwapOnASkinnedMeshWithSeveralSlots) {
    MaterialPtr body = Material::Make("Body", Color::Gray());
    MaterialPtr eyes = Material::Make("Eyes", Color::Black());
    MaterialPtr white = Material::Make("White", Color::White());
    auto& r = world->CreateObject("Giant").AddComponent<SkinnedMeshRenderer>();
    r.SetMesh(MeshRef::Named("giant"));
    r.SetMaterials({body, eyes});
    ASSERT_EQ(r.MaterialCount(), 2);

    r.SetMaterial(white); // the death swap: the first slot only
    EXPECT_EQ(r.SharedMaterials(), (std::vector<MaterialPtr>{white, eyes}));
    r.GetMaterial().SetColor(Color::White().WithAlpha(0.2f));
    EXPECT_EQ(white->GetColor().a, 1.0f) << "the swapped-in material is shared, so it is copied on write";

    // Takes ownership of every slot, not just the first. Slot 1 still shared `eyes` until here, so
    // painting it red must leave `eyes` black.
    const auto own = r.GetMaterials();
    ASSERT_EQ(own.size(), 2u);
    own[1]->SetColor(Color::Red());
    EXPECT_EQ(eyes->GetColor(), Color::Black());
    EXPECT_TRUE(r.OwnsMaterial(1));

    // Assigning a new list drops the old copies and their ownership: slot 0 was owned and is
    // shared again. A slot past the end, such as 5, counts as not owned.
    r.SetMaterials({body});
    EXPECT_EQ(r.MaterialCount(), 1);
    EXPECT_FALSE(r.OwnsMaterial(0));
    EXPECT_FALSE(r.OwnsMaterial(5));
}

TEST_F(RendererTest, NoMaterialReadsAsADefaultOwnCopy) {
    auto& r = world->CreateObject("Thing").AddComponent<MeshRenderer>();
    // Must come before GetMaterial, which fills the empty slot with a white material owned by the
    // renderer.
    EXPECT_EQ(r.SharedMaterial(), nullptr);
    EXPECT_EQ(r.GetMaterial().GetColor(), Color::White());
    EXPECT_TRUE(r.OwnsMaterial());
    // An unknown name gives an empty pointer and one log message, not a default material.
    EXPECT_FALSE(MaterialLibrary::Get("Nope"));
    EXPECT_EQ(log->Count("material \"Nope\" is not registered"), 1);
}

TEST_F(RendererTest, DrawListHasVisibleRenderersOnSeenLayersInDrawingOrder) {
    SceneObject& camObj = world->CreateObject("Camera");
    Camera& cam = camObj.AddComponent<Camera>();
    cam.SetCullingMask(~(1u << 2)); // skips layer 2

    // Gives each object a material of its own and sets them apart by z, which the expected orders
    // treat as distance from the camera.
    auto make = [&](const char* name, float z, int layer) -> MeshRenderer& {
        SceneObject& o = world->CreateObject(name);
        o.SetPosition(Vec3(0, 0, z));
        o.SetLayer(layer);
        auto& r = o.AddComponent<MeshRenderer>();
        r.SetMesh(MeshRef::Box());
        r.SetMaterial(Material::Make(name));
        return r;
    };
    // "far" is made before "near", so creation order cannot pass for sorting. The four after them
    // each fail for one reason: masked layer, disabled renderer, inactive object, no mesh.
    make("far", 30, 0);
    make("near", 5, 11);
    make("hidden layer", 10, 2);
    make("disabled", 10, 0).SetEnabled(false);
    make("inactive", 10, 0).Object().SetActive(false);
    world->CreateObject("no mesh").AddComponent<MeshRenderer>();
    MeshRenderer& glassNear = make("glass near", 8, 0);
    MeshRenderer& glassFar = make("glass far", 20, 11);
    // See-through: the renderer's own copy fades, and the building leaves the aimed layers.
    glassNear.GetMaterial().SetColor(Color::White().WithAlpha(0.5f));
    glassNear.Object().SetLayer(0);
    // Here the mode alone makes the material transparent; its alpha is not touched.
    glassFar.GetMaterial().SetMode(Material::Blend::Transparent);

    std::vector<std::string> order;
    for (const DrawItem& item : DrawList::Collect(*world, cam))
        order.push_back(item.renderer->Object().Name());
    // Opaque items come first, near to far (z 5, 30). Transparent ones follow, far to near (20,
    // 8), because blending needs what lies behind to be drawn already.
    EXPECT_EQ(order, (std::vector<std::string>{"near", "far", "glass far", "glass near"}));

    // Restoring alpha 1 makes it opaque again.
    glassNear.GetMaterial().SetColor(Color::White());
    order.clear();
    for (const DrawItem& item : DrawList::Collect(*world, cam))
        order.push_back(item.renderer->Object().Name());
    // "glass near" joins the opaque group by distance (5, 8, 30), while "glass far" stays last
    // because its mode is still Transparent.
    EXPECT_EQ(order, (std::vector<std::string>{"near", "glass near", "far", "glass far"}));
}

} // namespace

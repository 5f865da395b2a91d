// Materials as the game uses them: shared assets, per-renderer copies, property blocks, and loading
// from designer files.
#include "engine/render/material.h"

#include <gtest/gtest.h>

#include "engine/core/process_state.h"
#include "engine/core/runtime.h"
#include "engine/render/components.h"

namespace {

using engine::Material;
using engine::MaterialPropertyBlock;
using engine::MeshRenderer;
namespace Props = engine::Props;

// Runs each test between two resets of the process-wide state, because the renderers live in the
// runtime's active scene, which is shared by the whole process rather than owned by one test.
// Tests build materials as locals and hand them to renderers by pointer, so a renderer is only
// asked about a material while that local still exists.
class MaterialTest : public ::testing::Test {
protected:
    void SetUp() override { engine::ProcessState::ResetAll(); }
    void TearDown() override { engine::ProcessState::ResetAll(); }
    // Each call adds a new object, so two renderers made here share nothing but the material
    // passed in. That material may be null, which leaves the renderer without one. The reference
    // returned belongs to the scene object, not to the test.
    MeshRenderer& NewRenderer(Material* shared) {
        auto& o = engine::Runtime::Get().ActiveScene().CreateObject("r");
        auto& r = o.AddComponent<MeshRenderer>();
        r.SetMesh(std::string("box"));
        r.SetSharedMaterial(shared);
        return r;
    }
};

// Asking for a name nobody has used yet hands out an id for it, and asking again must give the
// same id, since ids are what materials are keyed by. The built-in names must come out equal to
// the constants in Props.
TEST_F(MaterialTest, PropertyIdsAreStableAndNamed) {
    EXPECT_EQ(engine::PropertyId("_BaseMap"), Props::BaseMap);
    EXPECT_EQ(engine::PropertyId("_BaseColor"), Props::BaseColor);
    const int custom = engine::PropertyId("_SomethingNew");
    EXPECT_EQ(engine::PropertyId("_SomethingNew"), custom);
    EXPECT_EQ(engine::PropertyName(custom), "_SomethingNew");
    // An id that belongs to no property gives an empty name instead of failing.
    EXPECT_EQ(engine::PropertyName(-5), "");
}

// Follows two renderers on one asset through three stages: both read the asset, then one of them
// takes its own copy, then that one is given a different asset. The second renderer is checked at
// each change of the first asset to show that the copy affects only its owner.
TEST_F(MaterialTest, SharedChangesReachEveryRendererUntilItHasItsOwnCopy) {
    Material shared("lit");
    shared.AssetName = "Cubes";
    MeshRenderer& a = NewRenderer(&shared);
    MeshRenderer& b = NewRenderer(&shared);

    // The colour scheme recolours the shared asset: both renderers follow.
    shared.SetColor(Props::BaseColor, {1, 0, 0, 1});
    EXPECT_EQ(a.ResolvedColor(Props::BaseColor), glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(b.ResolvedColor(Props::BaseColor), glm::vec4(1, 0, 0, 1));

    // A's own copy starts equal, then lives its own life; the asset is untouched by it.
    Material& own = a.Material();
    EXPECT_EQ(&own, &a.Material()) << "the copy is made once";
    EXPECT_NE(&own, &shared);
    // Taking a copy does not replace the shared material: the renderer remembers both, and draws
    // with the copy while it has one.
    EXPECT_EQ(a.SharedMaterial(), &shared);
    EXPECT_EQ(own.GetColor(Props::BaseColor), glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(own.Shader, "lit");
    own.SetColor(Props::BaseColor, {0, 1, 0, 1});
    EXPECT_EQ(shared.GetColor(Props::BaseColor), glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(b.ResolvedColor(Props::BaseColor), glm::vec4(1, 0, 0, 1));

    // Later changes of the asset no longer reach the copy.
    shared.SetColor(Props::BaseColor, {0, 0, 1, 1});
    EXPECT_EQ(a.ResolvedColor(Props::BaseColor), glm::vec4(0, 1, 0, 1));
    EXPECT_EQ(b.ResolvedColor(Props::BaseColor), glm::vec4(0, 0, 1, 1));
    EXPECT_EQ(a.DrawMaterial(), &own);

    // Giving the renderer another shared material drops the copy.
    Material other("unlit");
    // The reference `own` must not be used after this call, because the renderer no longer keeps
    // the copy it refers to.
    a.SetSharedMaterial(&other);
    EXPECT_FALSE(a.HasOwnMaterial());
    EXPECT_EQ(a.DrawMaterial(), &other);
}

// With no shared material there is nothing to draw with, and asking what to draw with does not
// create anything. Only Material() does, and as it has nothing to copy it starts from the lit
// shader in white.
TEST_F(MaterialTest, CopyWithoutSharedMaterialStartsAsWhiteLit) {
    MeshRenderer& r = NewRenderer(nullptr);
    EXPECT_EQ(r.DrawMaterial(), nullptr);
    Material& m = r.Material();
    EXPECT_EQ(m.Shader, "lit");
    EXPECT_EQ(m.GetColor(Props::BaseColor), glm::vec4(1));
}

// A value is looked up in the property block first, then in the material, then in the shader's
// defaults, and for each property separately. So a block that sets only the texture leaves the
// colour to the material, as the fourth row shows.
TEST_F(MaterialTest, PropertyBlockWinsOverMaterialWhichWinsOverDefaults) {
    Material shared("lit");
    engine::Image faceA, faceB;
    MeshRenderer& r = NewRenderer(&shared);

    struct Case {
        const char* What;
        // The four switches say which layer sets which property; Color and Texture are what the
        // renderer must then resolve to.
        bool MaterialColor, BlockColor, MaterialTexture, BlockTexture;
        glm::vec4 Color;
        const engine::Image* Texture;
    };
    const glm::vec4 white(1), matColor(0.2f, 0.4f, 0.6f, 1), blockColor(0.9f, 0.1f, 0.1f, 1);
    const Case cases[] = {
        {"nothing set: shader defaults", false, false, false, false, white, nullptr},
        {"material only", true, false, true, false, matColor, &faceA},
        {"block colour over material", true, true, true, false, blockColor, &faceA},
        {"block texture over material", true, false, true, true, matColor, &faceB},
        {"block alone", false, true, false, true, blockColor, &faceB},
    };
    for (const Case& c : cases) {
        // The same material serves all the rows, so values of the row before must go first;
        // otherwise "block alone" would still find a colour and a picture underneath.
        shared.Clear();
        if (c.MaterialColor) shared.SetColor(Props::BaseColor, matColor);
        if (c.MaterialTexture) shared.SetTexture(Props::BaseMap, &faceA);
        MaterialPropertyBlock block;
        if (c.BlockColor) block.SetColor(Props::BaseColor, blockColor);
        if (c.BlockTexture) block.SetTexture(Props::BaseMap, &faceB);
        // Setting a block replaces the one before rather than adding to it. The third row sets a
        // block colour and the fourth does not, yet the fourth expects the material's colour
        // again.
        r.SetPropertyBlock(block);
        EXPECT_EQ(r.ResolvedColor(Props::BaseColor), c.Color) << c.What;
        EXPECT_EQ(r.ResolvedTexture(Props::BaseMap), c.Texture) << c.What;
        EXPECT_FALSE(r.HasOwnMaterial()) << c.What << ": a block makes no copy";
    }
    // The block holds its own values: changing the caller's block afterwards changes nothing.
    MaterialPropertyBlock block;
    block.SetColor(Props::BaseColor, blockColor);
    r.SetPropertyBlock(block);
    block.SetColor(Props::BaseColor, white);
    EXPECT_EQ(r.ResolvedColor(Props::BaseColor), blockColor);
    r.ClearPropertyBlock();
    EXPECT_EQ(r.PropertyBlock(), nullptr);
}

// The hash tells which materials may be drawn together, so it must depend on the values alone and
// not on the order they were set in. Colours are left out because each instance carries its own.
TEST_F(MaterialTest, StateHashIgnoresInstancedValuesAndSettingOrder) {
    engine::Image face;
    Material a("lit"), b("lit");
    a.SetFloat(Props::RimPower, 2);
    a.SetTexture(Props::BaseMap, &face);
    b.SetTexture(Props::BaseMap, &face);
    b.SetFloat(Props::RimPower, 2);
    EXPECT_EQ(a.StateHash(), b.StateHash());
    b.SetColor(Props::BaseColor, {1, 0, 0, 1});
    b.SetColor(Props::EmissionColor, {0, 1, 0, 1});
    EXPECT_EQ(a.StateHash(), b.StateHash()) << "colours go per instance";
    b.SetFloat(Props::RimPower, 3);
    EXPECT_NE(a.StateHash(), b.StateHash());
    engine::Image other;
    a.SetTexture(Props::BaseMap, &other);
    // Puts the rim power back to 2, equal to that of `a`, so that the picture is the only hashed
    // difference left.
    b.SetFloat(Props::RimPower, 2);
    EXPECT_NE(a.StateHash(), b.StateHash()) << "a different picture cannot share a draw";
}

// Cubes that differ only in their picture draw the variants of one material: one per picture, kept
// by the material, following every later change of it, and drawn apart from each other.
TEST_F(MaterialTest, APictureVariantIsMadeOnceAndFollowsItsMaterial) {
    engine::Image cat, fish;
    Material cubes("lit");
    cubes.SetFloat(Props::RimPower, 2);
    // The material itself shows the fish, so the later checks can tell that making the cat variant
    // did not overwrite the material's own picture.
    cubes.SetTexture(Props::BaseMap, &fish);
    Material& withCat = cubes.WithTexture(Props::BaseMap, &cat);
    Material& withFish = cubes.WithTexture(Props::BaseMap, &fish);
    EXPECT_EQ(&cubes.WithTexture(Props::BaseMap, &cat), &withCat) << "made once";
    EXPECT_NE(&withCat, &withFish);
    EXPECT_EQ(withCat.Base(), &cubes);
    // Asking a variant for another picture goes to the material it was made from, so it returns
    // the variant made there before. Variants are one level deep, and Base() leads straight to the
    // material.
    EXPECT_EQ(&withCat.WithTexture(Props::BaseMap, &fish), &withFish) << "a sibling, not a chain";
    EXPECT_EQ(&withCat.WithTexture(Props::BaseMap, &cat), &withCat);
    EXPECT_EQ(withCat.GetTexture(Props::BaseMap), &cat);
    EXPECT_EQ(cubes.GetTexture(Props::BaseMap), &fish) << "the material keeps its own picture";
    EXPECT_EQ(withCat.GetFloat(Props::RimPower), 2);
    // A value set neither on the variant nor on its material still ends at the shader's default.
    EXPECT_EQ(withCat.GetFloat(Props::Smoothness), Material::DefaultFloat(Props::Smoothness));
    EXPECT_EQ(withCat.Shader, "lit");
    // A kind of cube's list of pictures, one with a face that is no picture.
    const std::vector<const engine::Image*> pictures{&fish, nullptr, &cat};
    // The result has one entry for each picture, in the same order, and a null picture gives a
    // null entry. The places therefore still match: entry 2 is the cat here. Asking again with an
    // equal list must return the same storage, which is why the data pointers are compared.
    const std::span<Material* const> looks = cubes.WithTextures(Props::BaseMap, pictures);
    EXPECT_EQ(looks.data(), cubes.WithTextures(Props::BaseMap, pictures).data()) << "one list for the kind";
    EXPECT_EQ(std::vector<Material*>(looks.begin(), looks.end()),
              (std::vector<Material*>{&withFish, nullptr, &withCat}));

    // A level's colour scheme tints the material: its variants show it at once, and what draws
    // apart stays apart.
    const uint64_t catBefore = withCat.StateHash();
    cubes.SetColor(Props::BaseColor, {1, 0, 0, 1});
    EXPECT_EQ(withCat.GetColor(Props::BaseColor), glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(withCat.StateHash(), catBefore) << "a tint goes per instance";
    cubes.SetFloat(Props::RimPower, 4);
    EXPECT_EQ(withCat.GetFloat(Props::RimPower), 4);
    EXPECT_NE(withCat.StateHash(), catBefore) << "a changed rim draws apart";
    EXPECT_NE(withCat.StateHash(), withFish.StateHash());
    EXPECT_NE(withCat.StateHash(), cubes.StateHash());

    // A renderer drawing a variant that is given its own copy keeps what it showed, from then on.
    MeshRenderer& r = NewRenderer(&withCat);
    // The copy is flattened: it takes the cat from the variant, and the red tint and the rim power
    // of 4 from the material behind it, then has no base any more. Setting the rim power to 1 on
    // that material therefore leaves the copy at 4.
    Material& own = r.Material();
    EXPECT_EQ(own.Base(), nullptr);
    cubes.SetFloat(Props::RimPower, 1);
    EXPECT_EQ(r.ResolvedTexture(Props::BaseMap), &cat);
    EXPECT_EQ(r.ResolvedColor(Props::BaseColor), glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(own.GetFloat(Props::RimPower), 4);
}

// A stand-in for the asset database: pictures and materials by name.
struct Picture final : engine::Asset, engine::ImageSource {
    // Left empty, because the tests compare only the address of the picture and never its pixels.
    engine::Image Pixels;
    const engine::Image* GetImage() const override { return &Pixels; }
};
class Assets final : public engine::AssetResolver {
public:
    Picture Face;
    engine::Material NotAPicture;
    // Ignores the type asked for, so "Mat" returns an asset that exists but offers no image. That
    // lets a test tell a name of the wrong kind from a name that is not found, which gives null
    // and a message.
    engine::Asset* Find(const std::type_info&, const std::string& name, std::string& error) override {
        if (name == "Face") return &Face;
        if (name == "Mat") return &NotAPicture;
        error = "no asset \"" + name + "\"";
        return nullptr;
    }
};

// Reads `json` into `asset` as the asset database reads `file`; the problems it reports.
std::vector<std::string> LoadInto(engine::Asset& asset, const char* json, const char* file,
                                  engine::AssetResolver* assets = nullptr) {
    // Throws on text that is not JSON, so the cases must be well formed and wrong only in their
    // content.
    nlohmann::json j = nlohmann::json::parse(json);
    std::vector<std::string> errors;
    engine::ReflectContext ctx;
    ctx.Assets = assets;
    ctx.Errors = &errors;
    ctx.File = file;
    engine::Reflector r(engine::Reflector::Mode::Load, j, ctx);
    asset.Reflect(r);
    // Has to follow Reflect, since a key counts as unknown only once the asset has gone through
    // the names it knows. Without this call a misspelt name such as "_Colour" would pass
    // unnoticed.
    r.CheckUnknownKeys();
    return errors;
}

// Each row is read into a fresh material. One row loads cleanly and is then saved again; the
// others each hold a single mistake, recognised by a piece of the first message.
TEST_F(MaterialTest, LoadsFromDesignerJsonAndRefusesMistakes) {
    struct Case {
        const char* Json;
        const char* ErrorContains;  // nullptr: loads cleanly
    };
    const Case cases[] = {
        {R"({"Shader": "unlit", "_BaseColor": "#ff0000", "_BaseMap": "Face", "_RimPower": 2.5})", nullptr},
        {R"({"Shader": "glossy"})", "unknown shader"},
        {R"({"_BaseMap": "Nothing"})", "no asset"},
        {R"({"_BaseMap": "Mat"})", "is not a picture"},
        {R"({"_BaseColor": 5})", "colour"},
        {R"({"_Colour": "#ffffff"})", "_Colour"},
    };
    Assets assets;
    for (const Case& c : cases) {
        Material m;
        const std::vector<std::string> errors = LoadInto(m, c.Json, "materials/test.json", &assets);
        // The values checked here are those of the one clean row, so another clean row would need
        // expectations of its own.
        if (!c.ErrorContains) {
            EXPECT_TRUE(errors.empty()) << c.Json << ": " << (errors.empty() ? "" : errors.front());
            EXPECT_EQ(m.Shader, "unlit");
            EXPECT_EQ(m.GetColor(Props::BaseColor), glm::vec4(1, 0, 0, 1));
            EXPECT_EQ(m.GetTexture(Props::BaseMap), &assets.Face.Pixels);
            EXPECT_FLOAT_EQ(m.GetFloat(Props::RimPower), 2.5f);
            EXPECT_FALSE(m.Has(Props::Smoothness)) << "what the file leaves out keeps the default";
            // And back out under the same names.
            nlohmann::json out;
            engine::ReflectContext saving;
            saving.Assets = &assets;
            engine::Reflector w(engine::Reflector::Mode::Save, out, saving);
            m.Reflect(w);
            // The picture goes back out as the asset's name, although the material hands it out as
            // a pointer to an image.
            EXPECT_EQ(out["_BaseMap"], "Face");
            EXPECT_EQ(out["Shader"], "unlit");
        } else {
            // Has to stop the test rather than carry on, because the next line reads the first
            // message and an empty list has none.
            ASSERT_FALSE(errors.empty()) << c.Json << " should be refused";
            EXPECT_NE(errors.front().find(c.ErrorContains), std::string::npos) << errors.front();
        }
    }
}

TEST_F(MaterialTest, SkyGradientRebuildsWhenItsColoursChange) {
    engine::SkyGradient sky;
    const engine::Image* img = sky.GetImage();
    ASSERT_TRUE(img->Valid());
    EXPECT_EQ(img->Filter, engine::TextureFilter::Linear);
    // Kept as a number and not read through `img` later, since a rebuild may change that very
    // image.
    const uint32_t v = img->Version;
    EXPECT_EQ(sky.GetImage()->Version, v) << "unchanged: no rebuild";
    sky.Top = {1, 0, 0, 1};
    // Assigning a colour builds nothing by itself; the next GetImage sees the difference and gives
    // the image a new version.
    EXPECT_NE(sky.GetImage()->Version, v);
    // Pixel 0,0 lies in the top row, which holds the Top colour exactly, with 1 stored as 255.
    EXPECT_EQ(sky.GetImage()->Get(0, 0), glm::u8vec4(255, 0, 0, 255));
}

}  // namespace

// A soft spot drawn on a quad must not show the quad: every pixel of its rim is the outer colour
// exactly, it is the inner colour at the centre, and it only ever fades on the way out.
TEST_F(MaterialTest, RadialGradientFadesToItsOuterColourBeforeTheEdge) {
    struct Case {
        const char* What;
        float Fade;
        int Size;
        float SolidOut;  // share of the radius that is still the inner colour
    };
    const Case cases[] = {
        {"fading from the centre", 1, 64, 0},
        {"solid out to half the radius", 0.5f, 64, 0.45f},
        {"an odd size", 0.8f, 33, 0.15f},
        {"the smallest picture", 1, engine::RadialGradient::MinSize, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        engine::RadialGradient spot;
        // Both colours are black and differ only in alpha, so alpha alone shows the fade. An alpha
        // of 0.3 is stored as about 77, since 0.3 * 255 = 76.5.
        spot.Inner = {0, 0, 0, 0.3f};
        spot.Outer = {0, 0, 0, 0};
        spot.Fade = c.Fade;
        spot.Size = c.Size;
        const engine::Image& img = *spot.GetImage();
        ASSERT_TRUE(img.Valid());
        ASSERT_EQ(img.Width, c.Size);
        ASSERT_EQ(img.Height, c.Size);
        EXPECT_EQ(img.Filter, engine::TextureFilter::Linear) << "smooth when stretched over a large quad";
        const int n = c.Size - 1;
        // Each step checks one pixel on each of the four edges, so the whole rim is covered in one
        // pass and the corners are simply visited twice.
        for (int i = 0; i <= n; ++i)
            for (const glm::ivec2 p : {glm::ivec2(i, 0), glm::ivec2(i, n), glm::ivec2(0, i), glm::ivec2(n, i)})
                ASSERT_EQ(img.Get(p.x, p.y).a, 0) << "rim pixel " << p.x << "," << p.y;

        // Along the middle row from the centre out, and along the diagonal.
        const int mid = c.Size / 2;
        // An even size has no pixel at its exact centre: with 64 the centre falls between 31 and
        // 32, and `mid` is 32. That half pixel costs little in a large picture, which the
        // tolerance of 3 allows for, but is a large share of the radius in a tiny one.
        if (c.Size >= 16) {
            EXPECT_NEAR(img.Get(mid, mid).a, 77, 3) << "the inner colour at the centre";
        }
        // Starts at the highest alpha there is, so the first pixel passes. Equal neighbours are
        // allowed, as the solid part and the rim are flat.
        int previous = 255;
        for (int x = mid; x <= n; ++x) {
            EXPECT_LE(img.Get(x, mid).a, previous) << "column " << x;
            previous = img.Get(x, mid).a;
        }
        previous = 255;
        for (int d = mid; d <= n; ++d) {
            EXPECT_LE(img.Get(d, d).a, previous) << "diagonal " << d;
            previous = img.Get(d, d).a;
        }
        // A column just inside the solid part. For size 64 and a share of 0.45, `mid` is 32 and
        // the share of it 14, giving column 45; for size 33 and 0.15 it is 16 + 2 - 1 = 17.
        const int solid = mid + static_cast<int>(c.SolidOut * static_cast<float>(mid)) - 1;
        if (c.SolidOut > 0) {
            EXPECT_NEAR(img.Get(solid, mid).a, 77, 1) << "column " << solid;
        }
    }
}

// Values out of range are reported while loading, so only the row that loads cleanly goes on to
// build a picture. No asset resolver is passed, as a gradient names no other asset.
TEST_F(MaterialTest, RadialGradientRefusesASpotThatCannotBeBuilt) {
    struct Case {
        const char* Json;
        const char* ErrorAt;  // nullptr: loads cleanly
    };
    const Case cases[] = {
        {R"({"Inner": "#00000050", "Outer": "#00000000", "Fade": 0.8, "Size": 64})", nullptr},
        {R"({"Fade": 0})", "/Fade"},
        {R"({"Fade": 1.5})", "/Fade"},
        {R"({"Size": 2})", "/Size"},
        {R"({"Size": 4096})", "/Size"},
    };
    for (const Case& c : cases) {
        engine::RadialGradient spot;
        const std::vector<std::string> errors = LoadInto(spot, c.Json, "gradients/test.json");
        if (!c.ErrorAt) {
            EXPECT_TRUE(errors.empty()) << c.Json << ": " << (errors.empty() ? "" : errors.front());
            EXPECT_EQ(spot.GetImage()->Width, 64);
        } else {
            // Exactly one message per mistake, made of the file, a colon and the path of the
            // field, so a designer is led to the right place.
            ASSERT_EQ(errors.size(), 1u) << c.Json;
            EXPECT_NE(errors.front().find(std::string("gradients/test.json: ") + c.ErrorAt), std::string::npos)
                << errors.front();
        }
    }
}

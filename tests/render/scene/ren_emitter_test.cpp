// Particle emitters: reading definitions, building the pool, the texture's arrival, the simulation
// step with its spawn slots and random draws, and the emitters' place in the render scene.
#include "render/scene/ren_emitter.h"

#include "data/jsn_json.h"
#include "render/dre_particle.h"
#include "render/dre_resource_manager.h"
#include "render/dre_texture.h"
#include "render/mesh/kin_tree.h"
#include "render/scene/ren_frame_pacer.h"
#include "render/scene/ren_renderer.h"
#include "render/scene/ren_scene.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

// The caller owns the parsed object. A text that does not parse is reported with its content but
// does not stop the test, and the object comes back all the same.
std::unique_ptr<JSN_Json> EmitterJson(const std::string& text)
{
    auto json = std::make_unique<JSN_Json>();
    EXPECT_EQ(json->Json_ReadFromString(MOS_StringT<24, 1>(text.c_str()), 0), 1) << text;
    return json;
}

// Each character is cast to char, so the result compares well with plain ASCII literals; a wider
// character would lose its upper bits.
std::string EmitterNarrow(const MOS_StringT<24, 1>& text)
{
    std::string out;
    for (int32_t i = 0; i < text.StringMemory_GetLength(); ++i) out += char(text.StringMemory_GetText()[i]);
    return out;
}

// The texts of the emitter's messages of one method, in order.
std::vector<std::string> EmitterMessages(const LogCapture& log, const std::string& method)
{
    std::vector<std::string> out;
    // The marker is the method name, the brackets and the dash, so lines of other methods are
    // passed over and what follows the marker is the bare message. Line ends are stripped, which
    // lets tests compare with plain literals.
    const std::string marker = method + "() - ";
    for (const std::string& line : log.m_Lines)
    {
        const size_t at = line.find(marker);
        if (at == std::string::npos) continue;
        std::string text = line.substr(at + marker.size());
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        out.push_back(text);
    }
    return out;
}

const char* const kEmitterParseMethod = "REN_Emitter::Emitter_ParseJsonData";

// The emitter's warnings switched on and kept.
struct EmitterLog : LogCapture
{
    EmitterLog() { m_Switches.m_Values["-REN_Emitter"] = "w"; }
    SwitchTable m_Switches;
};

// Adds up m_Alive itself, so the sum is a count only as long as the flag holds 0 or 1.
int32_t EmitterAlive(REN_Emitter& e)
{
    int32_t n = 0;
    for (auto* node = e.Emitter_GetParticles().ListDLL_GetFirst(); node; node = node->Node_GetNext())
        n += node->Node_GetItem()->m_Alive;
    return n;
}

// The order is that of the pool, not of birth: a reused particle keeps its old place in the list.
// The pointers refer to the pool's own particles, which stay in place when they die, so a test may
// read one after its death but not after the pool is rebuilt.
std::vector<REN_Emitter::Particle*> EmitterLiving(REN_Emitter& e)
{
    std::vector<REN_Emitter::Particle*> out;
    for (auto* node = e.Emitter_GetParticles().ListDLL_GetFirst(); node; node = node->Node_GetNext())
        if (node->Node_GetItem()->m_Alive) out.push_back(node->Node_GetItem());
    return out;
}

MAT_CoordinateSystem EmitterAt(float x, float y, float z)
{
    MAT_CoordinateSystem s = MAT_CoordinateSystem::GetStaticIdentity();
    s.origin = {x, y, z};
    return s;
}

// A texture source whose assets are plain nodes with an arrival event.
class EmitterAsset : public RTTI_Node
{
public:
    // The value fired is the result of the load: the tests use 0 for an arrived asset and another
    // number, such as 2, for a failure code.
    EVS_EventT<int32_t> m_Arrived;
};

class EmitterTextureSource : public REN_EmitterTextures
{
public:
    // Installs itself for as long as it lives and puts the previous source back at the end. Nested
    // sources must therefore end in reverse order, and an emitter that is to ask this source has
    // to be initialized after it is built.
    EmitterTextureSource() { m_Previous = REN_SetEmitterTextures(this); }
    ~EmitterTextureSource() override { REN_SetEmitterTextures(m_Previous); }
    RTTI_Node* EmitterTextures_Request(const MOS_StringT<24, 1>& name) override
    {
        // The name is recorded before the answer is chosen, so a refused request counts as well.
        m_Requests.push_back(EmitterNarrow(name));
        return m_Answer ? m_Asset.get() : nullptr;
    }
    EVS_Event* EmitterTextures_GetEvent(RTTI_Node* asset) override
    {
        // An event is given just for the source's own asset; a foreign or null node gets none,
        // which leaves the emitter nothing to register a handler with.
        return asset == m_Asset.get() ? &m_Asset->m_Arrived : nullptr;
    }
    DRE_Texture* EmitterTextures_CreateTexture(RTTI_Node*) override { return m_Texture; }
    MOS_StringT<24, 1> EmitterTextures_GetName(RTTI_Node*) override
    {
        return MOS_StringT<24, 1>("tex/spark");
    }

    std::unique_ptr<EmitterAsset> m_Asset = std::make_unique<EmitterAsset>();
    bool m_Answer = true;
    DRE_Texture* m_Texture = nullptr;
    std::vector<std::string> m_Requests;
    REN_EmitterTextures* m_Previous;
};

// An emitter whose steps run: a particle batch of a plain manager (it never draws).
class EmitterRig
{
public:
    explicit EmitterRig(const std::string& definition, int32_t seed = 1)
    {
        auto json = EmitterJson(definition);
        EXPECT_EQ(m_Emitter.Emitter_Initialize(json.get(), seed), 1);
        // The batch is handed over directly, because no texture arrives in the rig and a step
        // without a batch returns 0 and does nothing. It comes after the initialization, with the
        // pool already built.
        m_Emitter.m_ParticleResource = m_Manager.ResourceManager_GetParticle(MOS_StringT<24, 1>("rig"), 2);
    }
    int32_t Step(float time, const MAT_CoordinateSystem& frame = MAT_CoordinateSystem::GetStaticIdentity())
    {
        return m_Emitter.Emitter_Simulate(time, frame);
    }

    // Declared before the emitter so that it is destroyed after it: the emitter still refers to a
    // batch of this manager while it goes.
    DRE_ResourceManager m_Manager;
    REN_Emitter m_Emitter;
};

} // namespace

// ---- definitions ----

TEST(EmitterDefinitions, AnEmptyObjectKeepsTheDefaultsAndNamesEveryMissingKey)
{
    EmitterLog log;
    REN_Emitter e;
    // A null definition is refused without a message: the exact list below has to come from the
    // second call alone.
    EXPECT_EQ(e.Emitter_ParseJsonData(nullptr), 0);
    auto json = EmitterJson("{}");
    EXPECT_EQ(e.Emitter_ParseJsonData(json.get()), 1);
    // The comparison is exact, so the list fixes the order in which the keys are read and the
    // spacing of each text. The keys anim, grav and fade are optional and bring no message when
    // missing.
    const std::vector<std::string> expected = {
        "neither slot nor material set!",
        "tex not set. current default:  particle-default-000",
        "type not set. current default:  0",
        "mode not set. current default:  1",
        "pps not set. current default:  1.0",
        "lt not set. current default:   5.0, 10.0",
        "cone not set. current default: -3.0, 3.0",
        "vel not set. current default:  0.2, 0.5",
        "frX not set. current default:  0.0, 0.0",
        "frY not set. current default:  0.0, 0.0",
        "frZ not set. current default:  0.0, 0.0",
        "ang not set. current default:  0.0, 0.0",
        "vAng not set. current default:  0.0, 0.0",
        "sBeg not set. current default:  0.1, 0.2",
        "sEnd not set. current default:  0.8, 0.9",
        "cBeg not set. current default: 1.0, 1.0, 1.0, 1.0",
        "cEnd not set. current default: 1.0, 1.0, 1.0, 0.0",
    };
    EXPECT_EQ(EmitterMessages(log, kEmitterParseMethod), expected);
    EXPECT_EQ(e.m_ParticlesPerSecond, 1.0f);
    EXPECT_EQ(e.m_SpawnInterval, 1.0f);
    // The largest float stands for "no step yet"; the first step that runs replaces it with its
    // own time.
    EXPECT_EQ(e.m_LastStepTime, 3.4028235e38f);
    EXPECT_EQ(e.m_EndColor.w, 0.0f);
    EXPECT_EQ(e.m_SpawningEnabled, 1);
    EXPECT_EQ(e.m_DrawingEnabled, 1);
    // Seeded as a generator given 0.
    MAT_RNG_Uniform fresh(0);
    EXPECT_EQ(e.m_Generator.RNG_Uniform_Next(), fresh.RNG_Uniform_Next());
}

TEST(EmitterDefinitions, ValuesAsRead)
{
    struct Case
    {
        const char* json;
        std::function<void(const REN_Emitter&)> check;
    };
    // Two rules for pairs show here. An array replaces both values, and an element that is missing
    // or not a number becomes 0, not the default. A value that is no array leaves the default pair
    // alone, so "lt":3 keeps 5 and 10 while "lt":[3] gives 3 and 0.
    const Case cases[] = {
        {R"({"lt":[3]})",
         [](const REN_Emitter& e)
         {
             EXPECT_EQ(e.m_Lifetime[0], 3.0f);
             EXPECT_EQ(e.m_Lifetime[1], 0.0f);
         }},
        {R"({"lt":[]})",
         [](const REN_Emitter& e)
         {
             EXPECT_EQ(e.m_Lifetime[0], 0.0f);
             EXPECT_EQ(e.m_Lifetime[1], 0.0f);
         }},
        {R"({"lt":3})",
         [](const REN_Emitter& e)
         {
             EXPECT_EQ(e.m_Lifetime[0], 5.0f);
             EXPECT_EQ(e.m_Lifetime[1], 10.0f);
         }},
        {R"({"lt":["x", true]})",
         [](const REN_Emitter& e)
         {
             EXPECT_EQ(e.m_Lifetime[0], 0.0f);
             EXPECT_EQ(e.m_Lifetime[1], 0.0f);
         }},
        {R"({"cone":10})",
         [](const REN_Emitter& e)
         {
             // A single number opens the cone to both sides and is turned from degrees to radians:
             // 10 becomes -0.1745 and 0.1745.
             EXPECT_EQ(e.m_Cone[0], -0.17453292f);
             EXPECT_EQ(e.m_Cone[1], 0.17453292f);
         }},
        {R"({"cone":0})", [](const REN_Emitter& e) { EXPECT_EQ(e.m_Cone[0], 0.0f); }},
        {R"({"ang":[90, -180]})",
         [](const REN_Emitter& e)
         {
             // Roll angles are read in degrees, 90 giving half of pi. The roll speed in the next
             // case is stored as written, without conversion.
             EXPECT_EQ(e.m_Roll[0], 1.5707964f);
             EXPECT_EQ(e.m_Roll[1], -3.1415927f);
         }},
        {R"({"vAng":[1, 2]})", [](const REN_Emitter& e) { EXPECT_EQ(e.m_RollSpeed[1], 2.0f); }},
        {R"({"sBeg":[1, 2]})",
         [](const REN_Emitter& e)
         {
             // Begin sizes are scaled by the square root of one half, so 1 becomes 0.7071 and 2
             // becomes 1.4142. End sizes are stored unscaled, as the next case shows.
             EXPECT_EQ(e.m_BeginSize[0], 0.70710677f);
             EXPECT_EQ(e.m_BeginSize[1], 1.4142135f);
         }},
        {R"({"sEnd":[1, 2]})",
         [](const REN_Emitter& e)
         {
             EXPECT_EQ(e.m_EndSize[0], 1.0f);
             EXPECT_EQ(e.m_EndSize[1], 2.0f);
         }},
        {R"({"cBeg":{"r":0.5}})",
         [](const REN_Emitter& e)
         {
             // Channels that are not given become 1, so green, blue and alpha add up to 3. The
             // same rule makes an empty cEnd opaque, although a missing cEnd has alpha 0.
             EXPECT_EQ(e.m_BeginColor.x, 0.5f);
             EXPECT_EQ(e.m_BeginColor.y + e.m_BeginColor.z + e.m_BeginColor.w, 3.0f);
         }},
        {R"({"cEnd":{}})", [](const REN_Emitter& e) { EXPECT_EQ(e.m_EndColor.w, 1.0f); }},
        {R"({"cEnd":{"a":"x","r":0}})",
         [](const REN_Emitter& e)
         {
             EXPECT_EQ(e.m_EndColor.w, 1.0f);
             EXPECT_EQ(e.m_EndColor.x, 0.0f);
         }},
        {R"({"anim":["Walk","SIT","run",3]})",
         [](const REN_Emitter& e) { EXPECT_EQ(e.m_AnimationMask, 12u); }},
        {R"({"anim":[]})", [](const REN_Emitter& e) { EXPECT_EQ(e.m_AnimationMask, 0u); }},
        {R"({"anim":"walk"})", [](const REN_Emitter& e) { EXPECT_EQ(e.m_AnimationMask, 0x3u); }},
        {R"({"type":true,"mode":2})",
         [](const REN_Emitter& e)
         {
             // Integer keys take a boolean as 0 or 1 and keep the low 32 bits of a large integer,
             // so 4294967297, which is 2^32 + 1, reads as 1. A number written with a fraction,
             // such as 1.0, is not taken and the default stays.
             EXPECT_EQ(e.m_MotionType, 1);
             EXPECT_EQ(e.m_BlendMode, 2);
         }},
        {R"({"type":4294967297})", [](const REN_Emitter& e) { EXPECT_EQ(e.m_MotionType, 1); }},
        {R"({"type":1.0})", [](const REN_Emitter& e) { EXPECT_EQ(e.m_MotionType, 0); }},
        {R"({"pps":4})",
         [](const REN_Emitter& e)
         {
             // The spawn interval is the reciprocal of the rate, 1 / 4 = 0.25 seconds, and has to
             // change with it.
             EXPECT_EQ(e.m_ParticlesPerSecond, 4.0f);
             EXPECT_EQ(e.m_SpawnInterval, 0.25f);
         }},
        {R"({"pps":"4"})", [](const REN_Emitter& e) { EXPECT_EQ(e.m_ParticlesPerSecond, 1.0f); }},
        {R"({"grav":9.81,"fade":[0.25,0.75]})",
         [](const REN_Emitter& e)
         {
             EXPECT_EQ(e.m_Gravity, 9.81f);
             EXPECT_EQ(e.m_FadeIn, 0.25f);
             EXPECT_EQ(e.m_FadeOut, 0.75f);
         }},
        {R"({"frX":[1,2],"frY":[3],"frZ":[5,6.5]})",
         [](const REN_Emitter& e)
         {
             EXPECT_EQ(e.m_Damping[0][1], 2.0f);
             EXPECT_EQ(e.m_Damping[1][1], 0.0f);
             EXPECT_EQ(e.m_Damping[2][1], 6.5f);
         }},
        {R"({"tex":"spark-01"})",
         [](const REN_Emitter& e) { EXPECT_EQ(EmitterNarrow(e.m_TextureName), "spark-01"); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.json);
        REN_Emitter e;
        // Starting from 3 tells the three outcomes of "anim" apart: a list replaces the mask (12
        // has neither of the starting bits), an empty list clears it, and a value that is no list
        // leaves 3.
        e.m_AnimationMask = 0x3;
        auto json = EmitterJson(c.json);
        ASSERT_EQ(e.Emitter_ParseJsonData(json.get()), 1);
        c.check(e);
    }
}

TEST(EmitterDefinitions, SpawnSourceAndItsMessages)
{
    struct Case
    {
        const char* json;
        const char* slot;
        const char* material;
        std::vector<std::string> messages; // those before "tex"
    };
    // A slot named by "slt" wins, and the spawnType pair is then not looked at. Otherwise type 1
    // takes spawnP1 as the slot and type 2 as the material. The "not set" message needs both keys
    // in a readable form with a zero or empty value; a key of the wrong kind, such as 1.0, is
    // passed over and only the closing message remains.
    const Case cases[] = {
        {R"({"slt":"hand","spawnType":2,"spawnP1":"skin"})", "hand", "", {}},
        {R"({"spawnType":2,"spawnP1":"skin"})", "", "skin", {}},
        {R"({"spawnType":true,"spawnP1":"hand"})", "hand", "", {}},
        {R"({"spawnType":3,"spawnP1":"x"})",
         "",
         "",
         {"illegal spawnType!", "neither slot nor material set!"}},
        {R"({"spawnType":0,"spawnP1":"x"})",
         "",
         "",
         {"spawnType or spawnP1 not set!", "neither slot nor material set!"}},
        {R"({"spawnType":1,"spawnP1":""})",
         "",
         "",
         {"spawnType or spawnP1 not set!", "neither slot nor material set!"}},
        {R"({"spawnType":1.0,"spawnP1":"x"})", "", "", {"neither slot nor material set!"}},
        {R"({"slt":7,"spawnType":1})", "", "", {"neither slot nor material set!"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.json);
        EmitterLog log;
        REN_Emitter e;
        auto json = EmitterJson(c.json);
        ASSERT_EQ(e.Emitter_ParseJsonData(json.get()), 1);
        EXPECT_EQ(EmitterNarrow(e.m_SlotName), c.slot);
        EXPECT_EQ(EmitterNarrow(e.m_MaterialName), c.material);
        // No case gives "tex", so its message is there and marks the end of the part under test.
        // Messages are dropped from the back down to that line, then the line itself goes.
        std::vector<std::string> messages = EmitterMessages(log, kEmitterParseMethod);
        while (!messages.empty() && messages.back().rfind("tex ", 0) != 0) messages.pop_back();
        if (!messages.empty()) messages.pop_back(); // the "tex" line
        EXPECT_EQ(messages, c.messages);
    }
}

TEST(EmitterDefinitions, PoolSizeAndHostileDefinitions)
{
    struct Case
    {
        const char* json;
        int32_t pool;
        const char* texture;
        const char* warning; // a part of an expected message, or null
    };
    // The pool holds rate times longest lifetime, 20 * 2.5 = 50, or 1 * 10 = 10 with the defaults.
    // A rate of zero or less gives an empty pool. Large products, and numbers too big for a float
    // such as 1e39, end at the limit of 10000. Texture names with a slash, a backslash or a
    // control character are refused and the default name stays; a dot within a name is accepted.
    const Case cases[] = {
        {R"({"pps":20,"lt":[1,2.5]})", 50, "particle-default-000", nullptr},
        {R"({})", 10, "particle-default-000", nullptr},
        {R"({"pps":0})", 0, "particle-default-000", nullptr},
        {R"({"pps":-3})", 0, "particle-default-000", nullptr},
        {R"({"pps":1e30})", 10000, "particle-default-000", "pool limited to 10000 particles"},
        {R"({"pps":1,"lt":[1,1e39]})", 10000, "particle-default-000", "pool limited to 10000 particles"},
        {R"({"pps":1e39})", 10000, "particle-default-000", "pool limited to 10000 particles"},
        {R"({"tex":"../../x"})", 10, "particle-default-000", "tex is not an asset name"},
        {R"({"tex":"a/b"})", 10, "particle-default-000", "tex is not an asset name"},
        {R"({"tex":"c:\\x"})", 10, "particle-default-000", "tex is not an asset name"},
        {R"({"tex":"x\u0007y"})", 10, "particle-default-000", "tex is not an asset name"},
        {R"({"tex":"smoke.v2"})", 10, "smoke.v2", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.json);
        EmitterLog log;
        EmitterTextureSource source;
        REN_Emitter e;
        auto json = EmitterJson(c.json);
        ASSERT_EQ(e.Emitter_Initialize(json.get(), 3), 1);
        EXPECT_EQ(e.Emitter_GetParticles().ListDLL_GetCount(), c.pool);
        EXPECT_EQ(EmitterNarrow(e.m_TextureName), c.texture);
        // One request is made per initialization, and it carries the name that is left after the
        // check, so a refused name does not reach the texture source.
        ASSERT_EQ(source.m_Requests.size(), 1u);
        EXPECT_EQ(source.m_Requests[0], c.texture);
        if (c.warning)
        {
            bool found = false;
            // All captured lines are searched here, not those of one method, so the warning may
            // come from the parse or from the building of the pool.
            for (const std::string& line : log.m_Lines) found |= line.find(c.warning) != std::string::npos;
            EXPECT_TRUE(found);
        }
    }
    // pps 0 makes the interval infinite; a second definition rebuilds the pool.
    REN_Emitter e;
    auto zero = EmitterJson(R"({"pps":0})");
    e.Emitter_Initialize(zero.get(), 1);
    EXPECT_TRUE(std::isinf(e.m_SpawnInterval));
    auto small = EmitterJson(R"({"pps":2,"lt":[1,2]})");
    e.Emitter_Initialize(small.get(), 1);
    EXPECT_EQ(e.Emitter_GetParticles().ListDLL_GetCount(), 4);
    EXPECT_EQ(e.Emitter_Initialize(nullptr, 1), 0);
    // A null definition is turned down before anything is rebuilt, so the pool of 2 * 2 = 4
    // particles is still there.
    EXPECT_EQ(e.Emitter_GetParticles().ListDLL_GetCount(), 4);
}

TEST(EmitterDefinitions, TheTextureArrivalMakesTheParticleBatch)
{
    EmitterLog log;
    EmitterTextureSource source;
    DRE_ResourceManager manager;
    DRE_Texture* texture = manager.ResourceManager_GetTexture(MOS_StringT<24, 1>("t"), 2);
    // A reference of the test's own, so that the texture outlasts the emitters created and
    // destroyed below.
    RTTI_Reference<DRE_Texture> keep;
    keep = texture;
    source.m_Texture = texture;
    auto json = EmitterJson(R"({"slt":"hand","tex":"spark"})");
    {
        REN_Emitter e;
        ASSERT_EQ(e.Emitter_Initialize(json.get(), 5), 1);
        MAT_RNG_Uniform seeded(5);
        // The first draw equals that of a fresh generator with the same seed, so the
        // initialization must not draw from it.
        EXPECT_EQ(e.m_Generator.RNG_Uniform_Next(), seeded.RNG_Uniform_Next());
        EXPECT_EQ(e.m_TextureAsset.Get(), source.m_Asset.get());
        EXPECT_EQ(source.m_Asset->m_Arrived.Event_GetHandlerCount(), 1);
        // Another sender is ignored; a failure is logged once and the handler goes.
        e.OnAssetEventImplementation(&manager, 0);
        EXPECT_EQ(source.m_Asset->m_Arrived.Event_GetHandlerCount(), 1);
        source.m_Asset->m_Arrived.Event_Fire(2);
        EXPECT_EQ(source.m_Asset->m_Arrived.Event_GetHandlerCount(), 0);
        EXPECT_EQ(EmitterMessages(log, "REN_Emitter::OnAssetEventImplementation"),
                  std::vector<std::string>{"asset failed (2): tex/spark"});
        EXPECT_FALSE(e.m_ParticleResource);
        // Without a batch the step is refused, so an emitter whose texture failed neither spawns
        // nor moves particles.
        EXPECT_EQ(e.Emitter_Simulate(1.0f, MAT_CoordinateSystem::GetStaticIdentity()), 0);
    }
    {
        // Loaded, but there is no device whose manager makes a batch: nothing to draw with.
        REN_Emitter e;
        ASSERT_EQ(e.Emitter_Initialize(json.get(), 5), 1);
        source.m_Asset->m_Arrived.Event_Fire(0);
        EXPECT_FALSE(e.m_ParticleResource);
    }
    {
        // No asset: no handler, nothing ever arrives.
        source.m_Answer = false;
        REN_Emitter e;
        ASSERT_EQ(e.Emitter_Initialize(json.get(), 5), 1);
        EXPECT_FALSE(e.m_TextureAsset);
        // The asset is shared by all three blocks, so a count of zero also shows that the earlier
        // emitters left no handler behind that would point to a destroyed object.
        EXPECT_EQ(source.m_Asset->m_Arrived.Event_GetHandlerCount(), 0);
    }
}

// ---- simulation ----

TEST(EmitterSimulation, SpawnSlotsAndTheCatchUp)
{
    // Two a second puts a slot every 0.5 seconds. Equal bounds fix speed and lifetime, and a cone
    // of 0 fixes the direction, so positions can be worked out by hand.
    EmitterRig rig(R"({"slt":"s","pps":2,"lt":[100,100],"vel":[1,1],"cone":0})");
    REN_Emitter& e = rig.m_Emitter;
    EXPECT_EQ(rig.Step(10.0f), 1); // first step: bookkeeping only
    EXPECT_EQ(e.m_LastSpawnTime, 10.0f);
    EXPECT_EQ(EmitterAlive(e), 0);
    EXPECT_EQ(rig.Step(10.6f), 1);
    ASSERT_EQ(EmitterAlive(e), 1);
    // The spawn time stops at the slot, not at the step, and so the 0.1 seconds left over count
    // toward the next slot. Storing 10.6 here would move the slot at 11.0 and lower the rate.
    EXPECT_EQ(e.m_LastSpawnTime, 10.5f);
    EXPECT_EQ(rig.Step(11.2f), 1);
    std::vector<REN_Emitter::Particle*> living = EmitterLiving(e);
    ASSERT_EQ(living.size(), 2u);
    EXPECT_EQ(living[0]->m_BirthTime, 10.5f);
    EXPECT_EQ(living[1]->m_BirthTime, 11.0f);
    // Speed 1 along the frame's first axis: aged 0.7 and 0.2.
    EXPECT_NEAR(living[0]->m_Motion.placement.origin.x, 0.7f, 1e-5f);
    EXPECT_NEAR(living[1]->m_Motion.placement.origin.x, 0.2f, 1e-5f);
    EXPECT_EQ(e.m_LastSpawnTime, 11.0f);
    // A step at the same time does nothing.
    EXPECT_EQ(rig.Step(11.2f), 1);
    EXPECT_EQ(EmitterAlive(e), 2);
    EXPECT_NEAR(living[1]->m_Motion.placement.origin.x, 0.2f, 1e-5f);
}

TEST(EmitterSimulation, DeathAndAFullPool)
{
    EmitterRig rig(R"({"slt":"s","pps":1,"lt":[3.2,3.2],"vel":[0,0],"cone":0})");
    REN_Emitter& e = rig.m_Emitter;
    // 1 * 3.2 is cut to 3 whole particles, fewer than the lifetime can keep alive at once, which
    // is what fills the pool below.
    ASSERT_EQ(e.Emitter_GetParticles().ListDLL_GetCount(), 3);
    rig.Step(0.0f);
    rig.Step(3.5f); // slots 1, 2 and 3
    EXPECT_EQ(EmitterAlive(e), 3);
    rig.Step(4.1f); // slot 4 finds the pool full and passes
    EXPECT_EQ(EmitterAlive(e), 3);
    // The slot is used up although nothing was born. Holding it back would bring a late particle
    // as soon as a place became free.
    EXPECT_EQ(e.m_LastSpawnTime, 4.0f);
    rig.Step(4.5f); // the particle of slot 1 has lived its 3.2 seconds
    EXPECT_EQ(EmitterAlive(e), 2);
    rig.Step(5.1f); // slot 5 takes the first free particle in pool order
    std::vector<REN_Emitter::Particle*> living = EmitterLiving(e);
    ASSERT_EQ(living.size(), 3u);
    // The newest particle comes first in the list because it took the place of the one born at 1.
    EXPECT_EQ(living[0]->m_BirthTime, 5.0f);
    EXPECT_EQ(living[1]->m_BirthTime, 2.0f);
    // Below the ground a particle dies in the next step, whatever its age.
    living[2]->m_Motion.z.value = -0.01f;
    // The particle born at 2 is now 3.15 seconds old, just short of its 3.2, so the height is the
    // one reason for a death in this step.
    rig.Step(5.15f);
    EXPECT_EQ(EmitterAlive(e), 2);
    EXPECT_EQ(living[2]->m_Alive, 0);
}

TEST(EmitterSimulation, RandomDrawsInTheirOrder)
{
    for (const int cone : {10, 0})
    {
        SCOPED_TRACE(cone);
        const std::string json =
            R"({"slt":"s","pps":2,"lt":[50,60],"frX":[1,2],"frY":[3,4],"frZ":[5,6],"vel":[1,2],)"
            R"("ang":[10,20],"vAng":[0.5,0.75],"sBeg":[1,2],"sEnd":[3,4],"cone":)" +
            std::to_string(cone) + "}";
        EmitterRig rig(json, 77);
        rig.Step(10.0f);
        rig.Step(10.6f);
        std::vector<REN_Emitter::Particle*> living = EmitterLiving(rig.m_Emitter);
        ASSERT_EQ(living.size(), 1u);
        const REN_Emitter::Particle& p = *living[0];
        // A second generator with the same seed repeats the emitter's draws. The order is part of
        // the behaviour: lifetime, damping from z to x, cone, speed, roll, roll speed, begin size,
        // end size. One draw added or moved would change each value after it.
        MAT_RNG_Uniform g(77);
        auto draw = [&g](float a, float b) { return MAT_RandomInRange(a, b, g); };
        EXPECT_EQ(p.m_Lifetime, draw(50, 60));
        EXPECT_EQ(p.m_Damping.factor[2], draw(5, 6));
        EXPECT_EQ(p.m_Damping.factor[1], draw(3, 4));
        EXPECT_EQ(p.m_Damping.factor[0], draw(1, 2));
        // A cone of 0 takes no draws at all; an open one takes two, whose values are thrown away
        // here just to keep both generators in step.
        if (cone)
        {
            draw(0, 1);
            draw(0, 1);
        }
        draw(1, 2); // speed
        const float roll = draw(10 * 0.017453292f, 20 * 0.017453292f);
        const float rollSpeed = draw(0.5f, 0.75f);
        EXPECT_EQ(p.m_Motion.heading.velocity, rollSpeed);
        // The heading starts a quarter turn on from the drawn roll and has then turned for 0.1
        // seconds, from the slot at 10.5 to the step at 10.6.
        EXPECT_NEAR(p.m_Motion.heading.value, 1.5707964f + roll + 0.1f * rollSpeed, 1e-5f);
        EXPECT_EQ(p.m_BeginSize, draw(0.70710677f, 1.4142135f));
        EXPECT_EQ(p.m_EndSize, draw(3, 4));
    }
}

TEST(EmitterSimulation, MotionTypeOneInheritsTheEmitterVelocity)
{
    for (const int type : {1, 0})
    {
        SCOPED_TRACE(type);
        EmitterRig rig(R"({"slt":"s","pps":4,"lt":[9,9],"vel":[0,0],"cone":0,"type":)" +
                       std::to_string(type) + "}");
        rig.Step(10.0f, EmitterAt(0, 0, 1));
        // The frame moves 1 unit in 0.5 seconds, a velocity of 2. The particle is born at x = 0.5;
        // with type 1 it travels 0.25 * 2 further, to 1.0, and with type 0 it stays. The slot at
        // 10.5 falls exactly on the step and waits for the next one, which is why one particle is
        // alive and not two.
        rig.Step(10.5f, EmitterAt(1, 0, 1)); // slot 10.25, halfway
        std::vector<REN_Emitter::Particle*> living = EmitterLiving(rig.m_Emitter);
        ASSERT_EQ(living.size(), 1u);
        EXPECT_EQ(living[0]->m_Motion.x.velocity, type ? 2.0f : 0.0f);
        // Born halfway along the move, then carried on for the rest of the step.
        EXPECT_NEAR(living[0]->m_Motion.placement.origin.x, type ? 1.0f : 0.5f, 1e-5f);
    }
}

TEST(EmitterSimulation, FadeFactors)
{
    REN_Emitter::Particle p;
    p.m_FadeIn = 0.25f;
    p.m_FadeOut = 0.75f;
    // Ages are fractions of the lifetime. Alpha rises over the first quarter, 0.1 / 0.25 = 0.4,
    // stays full up to 0.75 and falls over the rest, (1 - 0.9) / (1 - 0.75) = 0.4.
    const std::pair<float, float> cases[] = {
        {0.1f, 0.4f}, {0.9f, 0.4f}, {0.5f, 1.0f}, {0.0f, 0.0f}, {0.75f, 1.0f}};
    for (const auto& [age, factor] : cases)
    {
        // Alpha is set back each time because the fade changes the colour in place.
        p.m_Color.w = 1.0f;
        p.Particle_ApplyFade(age);
        EXPECT_NEAR(p.m_Color.w, factor, 1e-6f) << age;
    }
}

TEST(EmitterSimulation, RollZeroTurnsTheDampingAxes)
{
    // The sprite's first axis is world y: X damping slows the world y velocity, Y damping the x one.
    struct Case
    {
        const char* damping;
        bool xSlowed;
    };
    for (const Case& c : {Case{R"("frX":[1,1])", false}, Case{R"("frY":[1,1])", true}})
    {
        SCOPED_TRACE(c.damping);
        EmitterRig rig(std::string(R"({"slt":"s","pps":2,"lt":[9,9],"vel":[1,1],"cone":0,)") + c.damping +
                       "}");
        rig.Step(10.0f);
        rig.Step(10.6f);
        std::vector<REN_Emitter::Particle*> living = EmitterLiving(rig.m_Emitter);
        ASSERT_EQ(living.size(), 1u);
        const MAT_Vector3& first = living[0]->m_Motion.placement.axes.row[0];
        EXPECT_NEAR(first.x, 0.0f, 1e-6f);
        EXPECT_NEAR(first.y, 1.0f, 1e-6f);
        // A further step gives the damping time to act. The particle flies along world x, so only
        // damping on the sprite's second axis can slow it.
        rig.Step(11.0f);
        EXPECT_EQ(living[0]->m_Motion.x.velocity < 1.0f, c.xSlowed);
    }
}

TEST(EmitterSimulation, ALongGapCatchesUpInBoundedWork)
{
    EmitterRig rig(R"({"slt":"s","pps":1000,"lt":[1,1],"vel":[0,0],"cone":0})");
    REN_Emitter& e = rig.m_Emitter;
    ASSERT_EQ(e.Emitter_GetParticles().ListDLL_GetCount(), 1000);
    rig.Step(0.0f);
    rig.Step(0.5f);
    // Slots run from 0.001 to 0.499; the one at 0.5 coincides with the step and is still to come.
    EXPECT_EQ(EmitterAlive(e), 499);
    // Ten hours later: the pool fills from the first free slots; the spawn time reaches now.
    EXPECT_EQ(rig.Step(36000.0f), 1);
    EXPECT_EQ(EmitterAlive(e), 1000);
    // Some 36 million slots have passed, far more than the pool can hold. Those that cannot give a
    // living particle have to be skipped, yet the spawn time must still end within a slot's reach
    // of now, or the next step would have them all to do again.
    EXPECT_GT(e.m_LastSpawnTime, 35999.99f);
    EXPECT_LE(e.m_LastSpawnTime, 36000.0f);
    // The rate goes on: those died, half a second brings about 500 new ones.
    rig.Step(36000.5f);
    EXPECT_NEAR(EmitterAlive(e), 500, 5);
    rig.Step(36001.0f);
    EXPECT_NEAR(EmitterAlive(e), 1000, 10);
}

TEST(EmitterSimulation, TheRateHoldsAtLargeTimesInFrameSteps)
{
    // 1000 a second stepped 60 times a second: each second brings 1000 particles, however far
    // the clock has run (a float's step near 33,000 s is larger than the slot).
    for (const float start : {10.0f, 33000.0f, 120000.0f})
    {
        SCOPED_TRACE(start);
        EmitterRig rig(R"({"slt":"s","pps":1000,"lt":[5,5],"vel":[0,0],"cone":0})");
        REN_Emitter& e = rig.m_Emitter;
        rig.Step(start);
        // The time is worked out in double from the start and narrowed once per step, so rounding
        // does not add up. Near 120000 a float moves in steps of 1/128 second, about eight slots.
        // No particle reaches its 5 seconds, so the number alive is the number born.
        for (int i = 1; i <= 60; ++i) rig.Step(float(double(start) + i / 60.0));
        EXPECT_NEAR(EmitterAlive(e), 1000, 1);
        for (int i = 61; i <= 120; ++i) rig.Step(float(double(start) + i / 60.0));
        EXPECT_NEAR(EmitterAlive(e), 2000, 1);
    }
}

TEST(EmitterSimulation, RatesThatNeverSpawn)
{
    for (const char* json :
         {R"({"slt":"s","pps":0})", R"({"slt":"s","pps":-2})", R"({"slt":"s","pps":1e39})"})
    {
        SCOPED_TRACE(json);
        // The intervals are infinite for 0, negative for -2, and zero for 1e39, which overflows to
        // an infinite rate. None of them may spawn, and the zero and negative ones must not keep
        // the catch-up loop running for ever.
        EmitterRig rig(json);
        // A pool to spawn into, whatever the definition asked.
        for (int32_t i = rig.m_Emitter.Emitter_GetParticles().ListDLL_GetCount(); i < 4; ++i)
            rig.m_Emitter.Emitter_GetParticles().ListDLL_AppendNode(
                &(new REN_Emitter::Particle())->m_PoolNode);
        rig.Step(0.0f);
        // The result is 1: the step itself runs, it just finds no slot.
        EXPECT_EQ(rig.Step(1000.0f), 1);
        EXPECT_EQ(EmitterAlive(rig.m_Emitter), 0);
    }
}

TEST(EmitterSimulation, SpawningDisabledPassesTheSlots)
{
    EmitterRig rig(R"({"slt":"s","pps":2,"lt":[9,9],"vel":[0,0],"cone":0})");
    REN_Emitter& e = rig.m_Emitter;
    rig.Step(0.0f);
    e.m_SpawningEnabled = 0;
    rig.Step(3.2f);
    EXPECT_EQ(EmitterAlive(e), 0);
    // Slots go by while spawning is off. If the spawn time had stayed at 0, switching it on again
    // would release the seven slots from 0.5 to 3.5 at once.
    EXPECT_EQ(e.m_LastSpawnTime, 3.0f);
    e.m_SpawningEnabled = 1;
    rig.Step(3.7f); // one slot, no burst
    EXPECT_EQ(EmitterAlive(e), 1);
}

TEST(EmitterSimulation, RendererFlagElevenStopsTheSteps)
{
    REN_Renderer renderer;
    EmitterRig rig(R"({"slt":"s","pps":2,"lt":[9,9]})");
    REN_Emitter& e = rig.m_Emitter;
    renderer.Renderer_SetFlag(11, 1);
    EXPECT_EQ(rig.Step(1.0f), 0);
    // A refused step leaves the clock as it was, so the step at 1.0 below still counts as the
    // first and only starts the clock.
    EXPECT_EQ(e.m_LastStepTime, 3.4028235e38f);
    renderer.Renderer_SetFlag(11, 0);
    EXPECT_EQ(rig.Step(1.0f), 1);
    EXPECT_EQ(e.m_LastStepTime, 1.0f);
    renderer.Renderer_SetFlag(11, 1);
    EXPECT_EQ(rig.Step(5.0f), 0);
    EXPECT_EQ(e.m_LastStepTime, 1.0f);
    EXPECT_EQ(EmitterAlive(e), 0);
}

TEST(EmitterSimulation, BlendModes)
{
    // Mode 0 gives type 0 and mode 2 gives type 3. Mode 1 and the values outside the known range,
    // negative ones included, give type 1.
    const std::pair<int32_t, int32_t> cases[] = {{0, 0}, {1, 1}, {2, 3}, {3, 1}, {5, 1}, {-1, 1}};
    for (const auto& [mode, type] : cases) EXPECT_EQ(REN_Emitter::Emitter_GetBlendType(mode), type) << mode;
}

// ---- the render scene ----

TEST(EmitterScene, TheSceneCreatesOwnsAndDeletesEmitters)
{
    RTTI_Class* cls = REN_Emitter::GetStaticClass();
    // Counts are compared with this starting value, since emitters from elsewhere in the program
    // may be alive.
    const int32_t before = cls->Class_GetInstanceCount(1);
    {
        REN_Scene scene;
        REN_Emitter* a = scene.Scene_CreateEmitter();
        REN_Emitter* b = scene.Scene_CreateEmitter();
        EXPECT_EQ(scene.Scene_GetEmitters().ListDLL_GetCount(), 2);
        EXPECT_EQ(scene.Scene_GetEmitters().ListDLL_GetLast()->Node_GetItem(), b);
        EXPECT_EQ(cls->Class_GetInstanceCount(1), before + 2);
        // The emitter takes itself out of the scene's list as it is destroyed, so the scene will
        // not delete it a second time. The pointer must not be used after this.
        delete a; // as the scene's node deletion does
        EXPECT_EQ(scene.Scene_GetEmitters().ListDLL_GetCount(), 1);
        EXPECT_EQ(cls->Class_GetInstanceCount(1), before + 1);
        // Left in the scene on purpose: the count after the block shows that the scene's
        // destructor deletes what it still holds.
        scene.Scene_CreateEmitter();
    }
    EXPECT_EQ(cls->Class_GetInstanceCount(1), before);
}

TEST(EmitterScene, RemovingTakesOnlyTheScenesOwnEmitters)
{
    RTTI_Class* cls = REN_Emitter::GetStaticClass();
    const int32_t before = cls->Class_GetInstanceCount(1);
    REN_Scene scene, other;
    REN_Emitter* a = scene.Scene_CreateEmitter();
    REN_Emitter* b = other.Scene_CreateEmitter();
    EXPECT_EQ(scene.Scene_RemoveEmitter(nullptr), 0);
    // An emitter of another scene is refused and stays where it is; null is refused in the same
    // way.
    EXPECT_EQ(scene.Scene_RemoveEmitter(b), 0);
    EXPECT_EQ(other.Scene_GetEmitters().ListDLL_GetCount(), 1);
    EXPECT_EQ(scene.Scene_RemoveEmitter(a), 1);
    EXPECT_EQ(scene.Scene_GetEmitters().ListDLL_GetCount(), 0);
    // Removal also deletes the emitter, so just the one of the other scene is left and the pointer
    // a is no longer valid.
    EXPECT_EQ(cls->Class_GetInstanceCount(1), before + 1);
}

TEST(EmitterScene, TheSkeletonSourceTakesOnlyItsOwnKinds)
{
    REN_Emitter e;
    KIN_Tree tree;
    KIN_Tree_Skeleton_Modification modification;
    e.Emitter_SetSkeletonSource(&tree, &modification);
    EXPECT_EQ(e.m_Skeleton.Get(), &tree);
    EXPECT_EQ(e.m_SkeletonModification.Get(), &modification);
    // The wrong kinds clear the references.
    e.Emitter_SetSkeletonSource(&modification, &tree);
    EXPECT_EQ(e.m_Skeleton.Get(), nullptr);
    EXPECT_EQ(e.m_SkeletonModification.Get(), nullptr);
    // The two arguments are handled apart: null clears the modification while the tree is still
    // taken.
    e.Emitter_SetSkeletonSource(&tree, nullptr);
    EXPECT_EQ(e.m_Skeleton.Get(), &tree);
    EXPECT_EQ(e.m_SkeletonModification.Get(), nullptr);
}

TEST(EmitterSimulation, AStepThatMovesOrSpawnsParticlesMarksTheFrameChanged)
{
    REN_FramePacer& pacer = REN_FramePacer::GetInstance();
    // The pacer is shared by the whole program, so it is reset here and again at the end to keep
    // this test and others from seeing each other's pending frames.
    pacer.Pacer_Reset();
    pacer.Pacer_SetEnabled(1);
    // Taking a frame clears what was pending, so each check below sees only the marks made since
    // the last one taken.
    ASSERT_EQ(pacer.Pacer_TakeFrame(0.0f), 1);
    EmitterRig rig(R"({"slt":"s","pps":1,"lt":[1.5,1.5],"vel":[0,0],"cone":0})");
    rig.Step(0.0f);
    EXPECT_EQ(pacer.Pacer_GetPending(), 0u) << "the first step only starts the clock";
    rig.Step(1.1f); // slot 1 spawns
    EXPECT_EQ(pacer.Pacer_GetPending(), uint32_t(REN_FramePacer::PENDING_CHANGE));
    pacer.Pacer_TakeFrame(1.1f);
    // The next slot is at 2.0, so this mark comes from the living particle alone, which is 0.5 of
    // its 1.5 seconds old.
    rig.Step(1.5f); // it lives on
    EXPECT_EQ(pacer.Pacer_GetPending(), uint32_t(REN_FramePacer::PENDING_CHANGE));
    pacer.Pacer_TakeFrame(1.5f);
    rig.m_Emitter.Emitter_ClearParticles();
    // With the pool cleared and no slot before 2.0, the step runs but has nothing to show, and no
    // frame is asked for.
    rig.Step(1.6f); // none alive, none due
    EXPECT_EQ(pacer.Pacer_GetPending(), 0u);
    pacer.Pacer_Reset();
}

// Test helpers of the UI toolkit: DES text parsed from memory and written to a scratch file, a
// fixture with a UI device whose fatal stops unwind, and a test primitive that draws one bitmap
// record (the concrete primitives are not needed for the tree's own behaviour).
#pragma once

#include "base/mos_terminate.h"
#include "data/des_file.h"
#include "data/des_writer.h"
#include "files/rti_archive.h"
#include "platform/app_memorys.h"
#include "platform/os_time.h"
#include "port/kernel/kernel_clock.h"
#include "support/log_capture.h"
#include "ui/usi_device.h"
#include "ui/usi_handler.h"
#include "ui/usi_node_group.h"
#include "ui/usi_node_primitive.h"
#include "ui/usi_node_window.h"
#include "ui/usi_renderer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace ui_test
{

inline std::string Narrow(const MOS_StringTemp& text)
{
    std::string out;
    for (int32_t i = 0; i < text.m_Length; ++i) out += text.m_Text[i] < 0x80 ? char(text.m_Text[i]) : '?';
    return out;
}

inline std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

inline std::u16string Std(const MOS_StringTemp& text)
{
    return std::u16string(text.m_Text, size_t(text.m_Length));
}

// A DES document parsed from text; Root() is its top level.
class DesText
{
public:
    explicit DesText(const std::string& text)
    {
        EXPECT_EQ(
            m_File.Load(reinterpret_cast<const uint8_t*>(text.data()), text.size(), u"test.usi", &m_Root, 1),
            1)
            << text;
    }
    DES_Section& Root() { return m_Root; }
    DES_Section Section(const char16_t* name)
    {
        DES_Section s;
        EXPECT_EQ(m_Root.Section_FindSection(name, s, 0), 1);
        return s;
    }

private:
    DES_File m_File;
    DES_Section m_Root;
};

// A DES writer into a scratch file; Text() closes it and answers what was written, without the
// carriage returns.
class DesOut
{
public:
    DesOut()
    {
        static std::atomic<int> counter{0};
        m_Path = (std::filesystem::path(::testing::TempDir()) /
                  ("ui_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + ".des"))
                     .string();
        const std::u16string name = Wide(m_Path);
        EXPECT_EQ(m_Writer.Writer_Open(name.c_str(), 0, 0), 1);
    }
    ~DesOut() { std::filesystem::remove(m_Path); }
    DES_Writer& Writer() { return m_Writer; }
    std::string Text()
    {
        m_Writer.Writer_Close();
        std::ifstream in(m_Path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        std::string text;
        for (char c : s.str())
            if (c != '\r') text += c;
        return text;
    }

private:
    std::string m_Path;
    DES_Writer m_Writer;
};

// The names of a section's items, in order.
inline std::vector<std::string> ItemNames(const DES_Section& section)
{
    std::vector<std::string> names;
    for (DES_Data::DataNode* item = section.section ? section.section->firstData : nullptr; item;
         item = item->next)
        names.push_back(Narrow(item->name));
    return names;
}

// Draws its bitmap record as the concrete primitives do, counts its resource creations and can
// record its destruction.
class TestBitmap : public USI_Node_Primitive
{
public:
    TestBitmap() = default;
    ~TestBitmap() override
    {
        if (Destroyed()) Destroyed()->push_back(Narrow(m_Name.Get()));
        if (ActivityAtDestruction()) *ActivityAtDestruction() = MOS_MemoryActivityTextCopy();
    }

    static const RTI_ClassDefinition* GetStaticClassDefinition()
    {
        static RTI_ClassDefinition definition(u"USI_Node_Primitive", u"UiTestBitmap", &New,
                                              sizeof(TestBitmap));
        return &definition;
    }
    const RTI_ClassDefinition* GetClassDefinition() const override { return GetStaticClassDefinition(); }
    static RTI_Class* New() { return new TestBitmap(); }

    const char16_t* GetClassName() const override { return u"TestBitmap"; }
    void Render() override
    {
        USI_Renderer* renderer = USI_Device::GetInstance()->Device_GetRenderer();
        MAT_CoordinateSystem local;
        GetLocalTransform(local);
        renderer->PushState(local, m_Color);
        renderer->DrawPrimitive(this, m_Bitmap, 1);
        renderer->PopState();
    }
    int32_t ComputeBoundingBox(const MAT_CoordinateSystem& transform, GEO_Box& box) override
    {
        if (IsInvisible()) return 0;
        MAT_CoordinateSystem local;
        GetLocalTransform(local);
        const MAT_CoordinateSystem m = transform.CoordinateSystem_Multiply(local);
        const float w = m_Size.x, h = m_Size.y;
        for (MAT_Vector3 p : {MAT_Vector3{-w / 2, -h / 2, 0}, MAT_Vector3{-w / 2, h / 2, 0},
                              MAT_Vector3{w / 2, h / 2, 0}, MAT_Vector3{w / 2, -h / 2, 0}})
            box.Box_ExtendByPoint(m.CoordinateSystem_Transform(p));
        return 1;
    }
    USI_Node* PickNode(const MAT_Vector3& p, uint32_t flags) override
    {
        if (!flags && !PerformHitTest) return nullptr;
        return 2 * std::abs(p.x) <= m_Size.x && 2 * std::abs(p.y) <= m_Size.y ? this : nullptr;
    }
    void CreateResources(int32_t flag) override { m_Created.push_back(flag); }
    USI_Node* Clone() override
    {
        USI_Node* clone = USI_Node_Primitive::Clone();
        static_cast<TestBitmap*>(clone)->m_Size = m_Size;
        return clone;
    }

    static std::vector<std::string>*& Destroyed()
    {
        static std::vector<std::string>* log = nullptr;
        return log;
    }
    static std::string*& ActivityAtDestruction()
    {
        static std::string* text = nullptr;
        return text;
    }
    static std::string MOS_MemoryActivityTextCopy()
    {
        return MOS_MemoryActivityText ? MOS_MemoryActivityText : "";
    }

    MAT_Vector2 m_Size{4.0f, 2.0f};
    USI_Renderer::BitmapRef m_Bitmap;
    std::vector<int32_t> m_Created;
};

// The application clock reads the counter the test sets, in milliseconds.
class TestClock : public port::kernel::TickSource
{
public:
    TestClock() : m_Clock(0, 0.0, this)
    {
        m_Former = OS_ApplicationTime.exchange(&m_Clock);
        m_Clock.Time_GetSeconds();
    }
    ~TestClock() override { OS_ApplicationTime.store(m_Former); }
    std::int64_t Ticks() override { return m_Now; }
    std::int64_t m_Now = 0;

private:
    OS_Time_Windows m_Clock;
    OS_Time* m_Former = nullptr;
};

// Writes the node's archive record and reads it into the other node; the read must not be corrupt.
inline void RoundTrip(USI_Node* node, USI_Node& into)
{
    RTI_Archive size(RTI_Archive::MODE_SIZE, nullptr, 0);
    node->RTI_Serialize(size);
    std::vector<uint8_t> bytes(size_t(size.Archive_GetByteCount()));
    RTI_Archive out(RTI_Archive::MODE_WRITE, bytes.data(), int64_t(bytes.size()));
    node->RTI_Serialize(out);
    RTI_Archive in(RTI_Archive::MODE_READ, bytes.data(), int64_t(bytes.size()));
    into.RTI_Serialize(in);
    EXPECT_FALSE(in.Archive_IsCorrupt());
}

// Owns a root node; its children go to the device's deletion queue with it.
inline std::unique_ptr<USI_Node> Own(USI_Node* node)
{
    return std::unique_ptr<USI_Node>(node);
}

// A tree's DES text inside a "UIFile" section, as layouts hold it.
inline std::string SaveTree(USI_Node* root)
{
    DesOut out;
    out.Writer().Writer_BeginSection(u"UIFile");
    root->Save(out.Writer(), nullptr);
    out.Writer().Writer_EndSection();
    return out.Text();
}

// The tree of a "UIFile" section, made by the device's factory; the caller owns it.
inline USI_Node* LoadTree(USI_Device* device, const std::string& text)
{
    DesText doc(text);
    DES_Section file = doc.Section(u"UIFile");
    DES_String type;
    file.Section_GetString(u"Type", type, 1);
    auto root = Own(device->CreateObjectByName(type));
    root->Load(file, nullptr);
    return root.release();
}

// Makes test bitmaps for the device's factory under their type name.
inline USI_Node* CreateTestNode(const MOS_StringTemp& name)
{
    return MOS_StringTemp(name).StringTemp_IsEqual(u"TestBitmap") ? new TestBitmap() : nullptr;
}

// The log switches of the toolkit's classes: warnings, and the node module's INFO lines.
inline SwitchTable& LogSwitches()
{
    static SwitchTable table;
    static const bool filled = []
    {
        table.m_Values["-USI_Node"] = "i,w,e";
        table.m_Values["-USI_Property"] = "w,e";
        table.m_Values["-RTI_Archive"] = "w,e";
        return true;
    }();
    (void)filled;
    return table;
}

// A UI device whose factory also makes test bitmaps; fatal stops unwind to the test with checks on,
// and no node may outlive a test.
class UiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(USI_Node::GetNodeCount(), 0);
        LogSwitches();
        MOS_Terminate_ClearTexts();
        MOS_RecoveryPoint_Set();
        MOS_CheckFlag = 1;
        m_Device = new USI_Device();
        m_Device->m_CreateCallback = &CreateTestNode;
    }
    void TearDown() override
    {
        delete m_Device;
        MOS_RecoveryPoint_Clear();
        MOS_CheckFlag = 1;
        EXPECT_EQ(USI_Node::GetNodeCount(), 0);
    }
    // The call must be the fatal stop with these texts; checks are on again afterwards.
    static void ExpectStop(const std::function<void()>& call, const std::u16string& where,
                           const std::u16string& message)
    {
        MOS_CheckFlag = 1;
        EXPECT_THROW(call(), MOS_TerminateException);
        EXPECT_EQ(std::u16string(MOS_TerminateWhereText), where);
        EXPECT_EQ(std::u16string(MOS_TerminateMessageText), message);
        EXPECT_EQ(MOS_CheckFlag, 0);
        MOS_CheckFlag = 1;
    }
    // A named node made by the factory.
    template <class T = USI_Node_Group> T* Make(const char* type, const char* name)
    {
        USI_Node* node = m_Device->CreateObjectByName(Wide(type).c_str());
        node->SetName(name);
        return static_cast<T*>(node);
    }

    USI_Device* m_Device = nullptr;
};

} // namespace ui_test

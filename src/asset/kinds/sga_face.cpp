#include "asset/kinds/sga_face.h"

#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_loader.h"
#include "asset/sga_asset_services.h"
#include "base/mos_locale.h"
#include "base/mos_string_tokenizer.h"
#include "base/mos_unicode.h"
#include "data/des_file.h"
#include "files/mos_file.h"
#include "window/vis_app_window.h"

#include <cfloat>
#include <cmath>
#include <string>

RTTI_DEFINE_CLASS(SGA_Face, "SGA_Face", SGA_Asset)

namespace
{
using FaceText = SGA_Face::Text;

const char* const kFaceLoadMethod = "SGA_Face::Data::LoadData_Load";

void FaceLog(int32_t level, const char* method, const MOS_StringConcat& text)
{
    SGA_Face::GetStaticClass()->Class_LogIfEnabled(level, method, text);
}

void FaceLog(int32_t level, const char* method, MOS_StringTemp text)
{
    SGA_Face::GetStaticClass()->Class_LogIfEnabled(level, method, text);
}

// The step clamped to 0 .. NumOfSteps - 1 (0 when the state has no steps).
int32_t FaceClampStep(int64_t step, const SGA_Face::State& state)
{
    const int64_t last = int64_t(state.m_NumOfSteps) - 1;
    if (step > last) step = last;
    return step < 0 ? 0 : int32_t(step);
}

bool FaceSameName(const MOS_StringTemp& a, const MOS_StringTemp& b)
{
    return a.StringTemp_IsEqual(b);
}

// A to Z become a to z.
FaceText FaceLowerAscii(const FaceText& text)
{
    FaceText out(text);
    char16_t* units = out.StringMemory_GetBuffer();
    for (int32_t i = 0; i < out.StringMemory_GetLength(); ++i)
        if (units[i] >= u'A' && units[i] <= u'Z') units[i] = char16_t(units[i] - u'A' + u'a');
    return out;
}

// The low byte of each unit, decoded as UTF-8.
FaceText FaceDecodeBytes(const FaceText& text)
{
    std::string bytes;
    bytes.reserve(size_t(text.StringMemory_GetLength()));
    for (int32_t i = 0; i < text.StringMemory_GetLength(); ++i) bytes.push_back(char(text[i] & 0xFF));
    FaceText out;
    MOS_StringT_SetFromUTF8(out, bytes.data(), int32_t(bytes.size()));
    return out;
}

FaceText FaceDecimal(int32_t value)
{
    return FaceText(value);
}
} // namespace

// ---- colour grid ----

void SGA_Face::ColorGrid::ColorGrid_Reset()
{
    ColorGrid_Resize(1, 1);
    m_Flags = SAMPLE_CUBIC;
    ColorGrid_UpdateSampling();
}

void SGA_Face::ColorGrid::ColorGrid_Resize(int32_t x, int32_t y)
{
    m_X = x > 0 && y > 0 ? x : 0;
    m_Y = x > 0 && y > 0 ? y : 0;
    m_Colors.assign(size_t(m_X) * size_t(m_Y), PIG_Color::RGBA_F32{1.0f, 1.0f, 1.0f, 1.0f});
    ColorGrid_UpdateSampling();
}

void SGA_Face::ColorGrid::ColorGrid_SetFlags(uint32_t flags)
{
    m_Flags = flags;
    ColorGrid_UpdateSampling();
}

void SGA_Face::ColorGrid::ColorGrid_UpdateSampling()
{
    const float x = float(m_X > 1 ? m_X : 1);
    const float y = float(m_Y > 1 ? m_Y : 1);
    m_Scale[0] = x;
    m_Scale[1] = y;
    const bool point = (m_Flags & SAMPLE_POINT) != 0;
    m_Offset[0] = point ? 0.0f : 0.5f / x;
    m_Offset[1] = point ? 0.0f : 0.5f / y;
}

PIG_Color::RGBA_F32 SGA_Face::ColorGrid::ColorGrid_Sample(float u, float v) const
{
    if (m_Colors.empty()) return PIG_Color::RGBA_F32{1.0f, 1.0f, 1.0f, 1.0f};
    const float gx = (u - m_Offset[0]) * m_Scale[0];
    const float gy = (v - m_Offset[1]) * m_Scale[1];
    const auto cell = [this](int32_t cx, int32_t cy) -> const PIG_Color::RGBA_F32&
    {
        cx = cx < 0 ? 0 : (cx >= m_X ? m_X - 1 : cx);
        cy = cy < 0 ? 0 : (cy >= m_Y ? m_Y - 1 : cy);
        return ColorGrid_At(cx, cy);
    };
    if (m_Flags & SAMPLE_POINT) return cell(int32_t(std::floor(gx)), int32_t(std::floor(gy)));
    const int32_t x0 = int32_t(std::floor(gx));
    const int32_t y0 = int32_t(std::floor(gy));
    const float fx = gx - float(x0);
    const float fy = gy - float(y0);
    float wx[4], wy[4];
    int32_t first = 0, count = 2;
    if (m_Flags & SAMPLE_LINEAR)
    {
        wx[0] = 1.0f - fx, wx[1] = fx;
        wy[0] = 1.0f - fy, wy[1] = fy;
    }
    else
    {
        // Catmull-Rom weights of the four cells around the point.
        const auto weights = [](float t, float* w)
        {
            const float t2 = t * t, t3 = t2 * t;
            w[0] = 0.5f * (-t3 + 2.0f * t2 - t);
            w[1] = 0.5f * (3.0f * t3 - 5.0f * t2 + 2.0f);
            w[2] = 0.5f * (-3.0f * t3 + 4.0f * t2 + t);
            w[3] = 0.5f * (t3 - t2);
        };
        weights(fx, wx);
        weights(fy, wy);
        first = -1;
        count = 4;
    }
    PIG_Color::RGBA_F32 out{0.0f, 0.0f, 0.0f, 0.0f};
    for (int32_t j = 0; j < count; ++j)
        for (int32_t i = 0; i < count; ++i)
        {
            const PIG_Color::RGBA_F32& c = cell(x0 + first + i, y0 + first + j);
            const float w = wx[i] * wy[j];
            out.r += c.r * w, out.g += c.g * w, out.b += c.b * w, out.a += c.a * w;
        }
    return out;
}

// ---- views, elements, state values ----

SGA_Face::ElementView::ElementView() = default;

SGA_Face::ElementView* SGA_Face::Element::Element_GetView(int32_t index) const
{
    if (uint32_t(index) < uint32_t(m_Views.size())) return m_Views[size_t(index)].get();
    return m_EmptyView.get();
}

float SGA_Face::StateValue::StateValue_GetValue() const
{
    if (!m_State) return 0.0f;
    const float t = m_State->m_NumOfSteps >= 2 ? float(m_Step) / float(m_State->m_NumOfSteps - 1) : 0.5f;
    return (1.0f - t) * m_State->m_Min + t * m_State->m_Max;
}

SGA_Face::ElementInstance::ElementInstance(const Element* element) : m_Element(element)
{
    m_StateValues.reserve(element->m_States.size());
    for (const State& state : element->m_States)
    {
        StateValue value;
        value.m_State = &state;
        value.m_Step = FaceClampStep(state.m_Default, state);
        m_StateValues.push_back(value);
    }
}

SGA_Face::StateValue* SGA_Face::ElementInstance::ElementInstance_GetStateValue(const MOS_StringTemp& stateName)
{
    for (StateValue& value : m_StateValues)
        if (value.m_State && FaceSameName(value.m_State->m_Name, stateName)) return &value;
    return nullptr;
}

SGA_Face::ElementInstance* SGA_Face::FaceInstance::FaceInstance_GetElementInstance(const MOS_StringTemp& elementName)
{
    for (ElementInstance* element : m_Elements)
        if (FaceSameName(element->m_Element->m_Name, elementName)) return element;
    return nullptr;
}

void SGA_Face::FaceInstance::FaceInstance_DeleteElementInstances()
{
    for (ElementInstance* element : m_Elements) delete element;
    m_Elements.clear();
}

// ---- the template ----

SGA_Face::Data::Data(const Text& pictureFolder, const Text& language, const Text& templateName)
    : m_PictureFolder(pictureFolder), m_Language(language), m_TemplateName(templateName)
{
}

SGA_Face::Data::~Data()
{
    m_Instances.DataByString_TakeAll([](FaceInstance* instance) { delete instance; });
}

MOS_FileName SGA_Face::Data::Data_ResolvePicture(const Text& value) const
{
    MOS_FileName name;
    FaceText full(m_PictureFolder);
    full += value;
    name.FileName_Set(full);
    if (name.FileName_GetName().StringMemory_IsEmpty()) name.FileName_Clear();
    return name;
}

int32_t SGA_Face::Data::LoadData_Load(int32_t /*step*/, SGA_AssetFiles& files)
{
    const FaceText& folder = files.m_BaseFolder.FileName_GetFullName();
    if (folder.StringMemory_IsEmpty()) return STEP_FAILED;
    FaceText path(folder);
    path += u"template.des";
    DES_File file;
    DES_Section root;
    if (!file.Load(path, &root, 0, 1)) return STEP_FAILED;
    const int32_t result = Data_LoadTemplate(root);
    if (result == STEP_CONTINUE) Data_UnpackPictures(files);
    return result;
}

void SGA_Face::Data::Data_UnpackPictures(const SGA_AssetFiles& files) const
{
    // A face from a depot or an archive: its pictures go to the picture folder, where they are read as
    // local files (an archive's extracted files are deleted after the load).
    const bool archive = files.m_Mode == SGA_AssetFiles::MODE_RAR;
    if ((files.m_Mode != SGA_AssetFiles::MODE_DEPOT && !archive) || m_PictureFolder.StringMemory_IsEmpty()) return;
    MOS_FileName folder;
    folder.FileName_SetDirectory(m_PictureFolder);
    if (!MOS_FileBase::Directory_Create(folder) && !folder.FileName_ExistsInFileSystem(0))
    {
        FaceLog(RTTI_Class::LOG_WARN, "SGA_Face::Data::Data_UnpackPictures",
                FaceText(u"cannot create the picture folder ") + MOS_StringTemp(m_PictureFolder));
        return;
    }
    for (const MOS_FileName& item : files.m_ExtraFiles)
    {
        FaceText name(item.FileName_GetName());
        name += item.FileName_GetExtension();
        const std::u16string_view plain(name.StringMemory_GetText(), size_t(name.StringMemory_GetLength()));
        if (plain.empty() || plain == u"." || plain == u".." || plain.find_first_of(u"/\\:") != plain.npos ||
            plain == u"template.des")
            continue;
        FaceText target(m_PictureFolder);
        target += name;
        // An archive lists its files by their names inside the folder it was extracted to.
        MOS_FileName source(item);
        if (archive)
        {
            FaceText path(files.m_BaseFolder.FileName_GetFullName());
            path += item.FileName_GetFullName();
            source = MOS_MakeFileName(MOS_StringTemp(path));
        }
        if (source.FileName_GetFullName() == MOS_FileName(target).FileName_GetFullName()) continue;
        if (!MOS_File::File_Copy(source, MOS_FileName(target), false))
            FaceLog(RTTI_Class::LOG_WARN, "SGA_Face::Data::Data_UnpackPictures",
                    FaceText(u"cannot unpack the picture ") + MOS_StringTemp(target));
    }
}

int32_t SGA_Face::Data::Data_LoadTemplate(DES_Section& root)
{
    DES_Section face;
    if (!root.Section_FindSection(u"FaceTemplate", face, 0)) return STEP_FAILED;
    DES_String logo;
    if (!face.Section_GetString(u"Logo", logo, 0)) return STEP_FAILED;
    m_Logo = Data_ResolvePicture(logo);

    // Elements from the first defective one on are cut, so every element has its views.
    const int32_t count = face.Section_GetNumOfIndexedSections(u"Element");
    m_Elements.clear();
    m_Elements.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
    {
        DES_Section section;
        face.Section_GetIndexedSection(u"Element", i, section, 0);
        Element element;
        if (!Data_LoadElement(section, i, element)) break;
        m_Elements.push_back(std::move(element));
    }
    return STEP_CONTINUE;
}

bool SGA_Face::Data::Data_LoadElement(DES_Section& section, int32_t index, Element& element)
{
    DES_String text;
    if (!section.Section_GetString(u"Name", text, 0)) return false;
    element.m_Name = text;
    if (!section.Section_GetBool(u"IsRendered", element.m_IsRendered, 0)) element.m_IsRendered = 1;
    if (!section.Section_GetF32(u"RenderOrder", element.m_RenderOrder, 0)) element.m_RenderOrder = float(index);
    if (section.Section_GetString(u"Preview", text, 0)) element.m_Preview = Data_ResolvePicture(text);
    if (section.Section_GetString(u"LinkedElement", text, 0)) element.m_LinkedElement = text;

    DES_Section language;
    FaceText display(element.m_Name);
    if (section.Section_FindSection(u"Language", language, 0))
    {
        if (language.Section_GetString(m_Language, text, 0) || language.Section_GetString(u"en", text, 0))
            display = text;
    }
    element.m_DisplayName = FaceDecodeBytes(display);

    DES_Section views;
    if (!section.Section_FindSection(u"View", views, 0) && !section.Section_FindSection(u"Bitmap", views, 0))
        return false;
    const int32_t viewCount = views.Section_GetNumOfIndexedData(u"B");
    element.m_Views.clear();
    for (int32_t j = 0; j < viewCount; ++j)
    {
        auto view = std::make_unique<ElementView>();
        if (views.Section_GetIndexedString(u"P", j, text, 0)) view->m_Preview = Data_ResolvePicture(text);
        if (views.Section_GetIndexedString(u"B", j, text, 0)) view->m_Bitmap = Data_ResolvePicture(text);
        if (views.Section_GetIndexedString(u"M", j, text, 0)) view->m_Mask = Data_ResolvePicture(text);
        if (views.Section_GetIndexedString(u"O", j, text, 0)) view->m_OText = text;
        element.m_Views.push_back(std::move(view));
    }
    element.m_EmptyView = std::make_unique<ElementView>();
    element.m_EmptyView->m_Preview = Data_ResolvePicture(FaceText(u"empty.png"));
    element.m_EmptyView->m_Bitmap = element.m_EmptyView->m_Preview;

    DES_Section derivates;
    if (section.Section_FindSection(u"Derivate", derivates, 0))
    {
        const int32_t derivateCount = derivates.Section_GetNumOfIndexedData(u"D");
        for (int32_t k = 0; k < derivateCount; ++k)
        {
            Derivate derivate;
            if (derivates.Section_GetIndexedString(u"D", k, text, 0)) derivate.m_Name = text;
            derivates.Section_GetIndexedS32(u"V", k, derivate.m_Value, 0);
            element.m_Derivates.push_back(derivate);
        }
    }

    const int32_t stateCount = section.Section_GetNumOfIndexedSections(u"State");
    element.m_States.resize(size_t(stateCount));
    for (int32_t j = 0; j < stateCount; ++j)
    {
        DES_Section stateSection;
        if (!section.Section_GetIndexedSection(u"State", j, stateSection, 0)) break;
        if (!stateSection.Section_GetString(u"Name", text, 0)) break;
        State& state = element.m_States[size_t(j)];
        state.m_Name = FaceLowerAscii(text);
        bool known = false;
        for (const FaceText& name : m_StateNames) known = known || FaceSameName(name, state.m_Name);
        if (!known) m_StateNames.push_back(state.m_Name);
        stateSection.Section_GetF32(u"Min", state.m_Min, 0);
        stateSection.Section_GetF32(u"Max", state.m_Max, 0);
        stateSection.Section_GetS32(u"Default", state.m_Default, 0);
        stateSection.Section_GetS32(u"NumOfSteps", state.m_NumOfSteps, 0);
    }

    element.m_Colors.ColorGrid_Reset();
    DES_Section colors;
    if (section.Section_FindSection(u"Color", colors, 0)) Data_LoadColors(colors, element.m_Colors);
    return true;
}

void SGA_Face::Data::Data_LoadColors(DES_Section& section, ColorGrid& grid)
{
    const int32_t count = section.Section_GetNumOfIndexedData(u"C");
    int32_t x = 0, y = 0;
    const auto broken = [&](const char* what)
    {
        grid.ColorGrid_Reset();
        FaceLog(RTTI_Class::LOG_ERROR, kFaceLoadMethod,
                MOS_StringTemp(u"face template ") + m_TemplateName + MOS_CStringTemp(": ") + MOS_CStringTemp(what));
    };
    if (section.Section_HasData(u"X"))
    {
        if (!section.Section_GetS32(u"X", x, 0)) return broken("\"X\" of \"Color\" is not a number");
        if (!section.Section_GetS32(u"Y", y, 0)) return broken("\"Y\" of \"Color\" is missing");
        if (x < 1 || y < 1 || int64_t(x) * int64_t(y) > int64_t(count))
            return broken("the size of \"Color\" does not fit its \"C\" items");
    }
    else
    {
        x = int32_t(std::sqrt(double(count)));
        while (int64_t(x + 1) * (x + 1) <= count) ++x;
        while (x > 0 && int64_t(x) * x > count) --x;
        if (count < 1 || x * x != count) return;
        y = x;
    }
    DES_String sampling;
    if (!section.Section_GetString(u"Sampling", sampling, 0)) return broken("\"Sampling\" of \"Color\" is missing");
    uint32_t flags = ColorGrid::SAMPLE_CUBIC;
    if (sampling.StringMemory_GetLength() == 5 && MOS_StringTemp(sampling).StringTemp_EqualsChars("point"))
        flags = ColorGrid::SAMPLE_POINT;
    else if (MOS_StringTemp(sampling).StringTemp_EqualsChars("linear"))
        flags = ColorGrid::SAMPLE_LINEAR;
    std::vector<PIG_Color::RGBA_F32> colors(size_t(x) * size_t(y));
    for (int32_t r = 0; r < y; ++r)
        for (int32_t col = 0; col < x; ++col)
        {
            float c[4];
            if (!section.Section_GetIndexedVector4(u"C", col + r * x, c, 0))
                return broken("a \"C\" item of \"Color\" is not four numbers");
            colors[size_t(y - 1 - r) * size_t(x) + size_t(col)] = PIG_Color::RGBA_F32{c[0], c[1], c[2], c[3]};
        }
    grid.m_X = x;
    grid.m_Y = y;
    grid.m_Colors = std::move(colors);
    grid.ColorGrid_SetFlags(flags);
}

// ---- the asset ----

SGA_Face::SGA_Face()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGA_Face::~SGA_Face()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGA_Asset::LoadData* SGA_Face::Asset_CreateLoadData()
{
    const SGA_AssetServices& services = SGA_GetAssetServices();
    FaceText folder;
    if (services.assetController)
        if (SGA_AssetLoader* loader = services.assetController->AssetController_GetAssetLoader())
            folder = loader->AssetLoader_GetLocalFolder(KIND_FACE);
    folder += m_RequestedName;
    folder += u"/";
    const int32_t language = services.languageIndex ? services.languageIndex() : 0;
    return new Data(folder, MOS_Locale::GetLanguageCode(language), m_RequestedName);
}

bool SGA_Face::Asset_IsReadyForData() const
{
    VIS_AppWindow* window = VIS_AppWindow::AppWindow_GetInstance();
    return !(window && window->AppWindow_IsMinimized());
}

SGA_Face::Data* SGA_Face::Face_GetData() const
{
    LoadData* data = Asset_GetLoadData();
    return data ? static_cast<Data*>(data) : nullptr;
}

// ---- instances and texts ----

SGA_Face::FaceInstance* SGA_Face::Face_GetInstance(const MOS_StringTemp& name) const
{
    Data* data = Face_GetData();
    return data ? data->m_Instances.DataByString_Find(name) : nullptr;
}

int32_t SGA_Face::Face_CreateInstance(const MOS_StringTemp& name, int32_t width, int32_t height)
{
    Data* data = Face_GetData();
    if (!data) return 0;
    FaceInstance* instance = data->m_Instances.DataByString_Find(name);
    if (!instance)
    {
        instance = new FaceInstance(name, width, height);
        data->m_Instances.DataByString_Add(name, instance);
        Face_ResetInstance(name);
    }
    ++instance->m_UseCount;
    return 1;
}

int32_t SGA_Face::Face_ReleaseInstance(const MOS_StringTemp& name)
{
    Data* data = Face_GetData();
    FaceInstance* instance = data ? data->m_Instances.DataByString_Find(name) : nullptr;
    if (!instance) return 0;
    if (--instance->m_UseCount <= 0)
    {
        data->m_Instances.DataByString_Remove(instance);
        delete instance;
    }
    return 1;
}

int32_t SGA_Face::Face_ResetInstance(const MOS_StringTemp& name)
{
    Data* data = Face_GetData();
    FaceInstance* instance = data ? data->m_Instances.DataByString_Find(name) : nullptr;
    if (!instance) return 0;
    instance->FaceInstance_DeleteElementInstances();
    for (const Element& element : data->m_Elements) instance->m_Elements.push_back(new ElementInstance(&element));
    instance->m_TextDirty = 1;
    instance->m_TextureDirty = 1;
    return 1;
}

const SGA_Face::Text& SGA_Face::Face_ToString(const MOS_StringTemp& name)
{
    FaceInstance* instance = Face_GetInstance(name);
    if (!instance) return MOS_StringT_GetEmpty();
    if (!instance->m_TextDirty) return instance->m_Text;
    FaceText text(m_RequestedName);
    text += u";";
    for (const ElementInstance* element : instance->m_Elements)
    {
        text += u"e;";
        text += element->m_Element->m_Name;
        text += u";b;";
        text += FaceDecimal(element->m_ViewIndex);
        text += u";";
        for (const StateValue& value : element->m_StateValues)
        {
            text += value.m_State->m_Name;
            text += u";";
            text += FaceDecimal(value.m_Step);
            text += u";";
        }
    }
    text.StringT_Delete(text.StringMemory_GetLength() - 1, 1);
    instance->m_Text = text;
    instance->m_TextDirty = 0;
    return instance->m_Text;
}

int32_t SGA_Face::Face_FromString(const MOS_StringTemp& name, const Text& text)
{
    if (text.StringMemory_IsEmpty()) return Face_ResetInstance(name);
    FaceInstance* instance = Face_GetInstance(name);
    if (!instance) return 0;
    if (text.StringMemory_GetLength() == instance->m_Text.StringMemory_GetLength() &&
        MOS_StringTemp(text).StringTemp_CompareNoCase(MOS_StringTemp(instance->m_Text)) == 0)
        return 1;

    MOS_StringTokenizer tokens(text, 1, u';');
    const FaceText none;
    FaceText field;
    tokens.GetNextToken(field, none);
    if (!MOS_StringTemp(field).StringTemp_IsEqual(MOS_StringTemp(m_RequestedName)))
        FaceLog(RTTI_Class::LOG_ERROR, "SGA_Face::Face_FromString",
                MOS_StringTemp(u"face does not match face template"));
    ElementInstance* current = nullptr;
    while (tokens.GetNextToken(field, none) && !field.StringMemory_IsEmpty())
    {
        if (MOS_StringTemp(field).StringTemp_EqualsChars("e"))
        {
            tokens.GetNextToken(field, none);
            current = instance->FaceInstance_GetElementInstance(field);
            if (!current) continue;
            tokens.GetNextToken(field, none);
            if (MOS_StringTemp(field).StringTemp_EqualsChars("b"))
            {
                tokens.GetNextToken(field, none);
                current->m_ViewIndex = field.StringT_ToInt(0);
            }
            continue;
        }
        if (!current) continue;
        StateValue* value = current->ElementInstance_GetStateValue(field);
        tokens.GetNextToken(field, none);
        if (!value) continue;
        value->m_Step = FaceClampStep(field.StringT_ToInt(0), *value->m_State);
    }
    instance->m_TextDirty = 1;
    instance->m_TextureDirty = 1;
    return 1;
}

SGA_Face::Text& SGA_Face::GetStaticDefaultBoyFaceString()
{
    static Text text;
    return text;
}

SGA_Face::Text& SGA_Face::GetStaticDefaultFaceString()
{
    static Text text;
    return text;
}

SGA_Face::Text SGA_Face::Face_GetTemplateName(const Text& text)
{
    const int32_t end = text.StringMemory_FindChar(u';', 0);
    return end < 0 ? text : Text(MOS_StringTemp(text.StringMemory_GetText(), end));
}

bool SGA_Face::Face_IsBoyTemplate(const Text& text)
{
    return text.StringMemory_ContainsCharsNoCase(MOS_CStringTemp("face-template-boy"), 0) != 0;
}

SGA_Face::Text SGA_Face::Face_GetValidFaceString(const Text& text)
{
    const Text& stored = Face_IsBoyTemplate(text) ? GetStaticDefaultBoyFaceString() : GetStaticDefaultFaceString();
    const Text mine = Face_GetTemplateName(text);
    const Text theirs = Face_GetTemplateName(stored);
    return MOS_StringTemp(mine).StringTemp_IsEqual(MOS_StringTemp(theirs)) ? text : stored;
}

void SGA_Face::Face_SetDefaultFaceString(const Text& text)
{
    (Face_IsBoyTemplate(text) ? GetStaticDefaultBoyFaceString() : GetStaticDefaultFaceString()) = text;
}

// ---- template accessors ----

const SGA_Face::Element* SGA_Face::Face_GetElement(const MOS_StringTemp& elementName) const
{
    Data* data = Face_GetData();
    if (!data) return nullptr;
    for (const Element& element : data->m_Elements)
        if (FaceSameName(element.m_Name, elementName)) return &element;
    return nullptr;
}

const SGA_Face::Text& SGA_Face::Face_GetElementName(int32_t index) const
{
    Data* data = Face_GetData();
    if (!data || uint32_t(index) >= uint32_t(data->m_Elements.size())) return MOS_StringT_GetEmpty();
    return data->m_Elements[size_t(index)].m_Name;
}

int32_t SGA_Face::Face_GetNumOfElements(int32_t excludeFollowers) const
{
    Data* data = Face_GetData();
    if (!data) return 0;
    int32_t count = int32_t(data->m_Elements.size());
    if (excludeFollowers)
        for (const Element& element : data->m_Elements)
            if (!element.m_LinkedElement.StringMemory_IsEmpty()) --count;
    return count;
}

int32_t SGA_Face::Face_GetElementIndexOfEditorIndex(int32_t editorIndex) const
{
    Data* data = Face_GetData();
    if (!data || uint32_t(editorIndex) >= uint32_t(data->m_Elements.size())) return -1;
    int32_t i = 0;
    int32_t bound = editorIndex;
    while (i < bound)
    {
        if (size_t(i) < data->m_Elements.size() && !data->m_Elements[size_t(i)].m_LinkedElement.StringMemory_IsEmpty())
            ++bound;
        ++i;
    }
    return i;
}

const SGA_Face::Text& SGA_Face::Face_GetEditorElementName(int32_t editorIndex) const
{
    return Face_GetElementName(Face_GetElementIndexOfEditorIndex(editorIndex));
}

const SGA_Face::Text& SGA_Face::Face_GetLinkedElement(int32_t index, int32_t isEditorIndex) const
{
    Data* data = Face_GetData();
    if (!data) return MOS_StringT_GetEmpty();
    if (isEditorIndex) index = Face_GetElementIndexOfEditorIndex(index);
    if (uint32_t(index) >= uint32_t(data->m_Elements.size())) return MOS_StringT_GetEmpty();
    return data->m_Elements[size_t(index)].m_LinkedElement;
}

const SGA_Face::Text* SGA_Face::Face_GetElementDisplayName(const MOS_StringTemp& elementName) const
{
    const Element* element = Face_GetElement(elementName);
    return element ? &element->m_DisplayName : nullptr;
}

const MOS_FileName& SGA_Face::Face_GetElementPreview(const MOS_StringTemp& elementName) const
{
    const Element* element = Face_GetElement(elementName);
    return element ? element->m_Preview : SGA_AssetFiles::GetStaticEmptyFileName();
}

const SGA_Face::ColorGrid* SGA_Face::Face_GetElementColors(const MOS_StringTemp& elementName) const
{
    const Element* element = Face_GetElement(elementName);
    return element ? &element->m_Colors : nullptr;
}

int32_t SGA_Face::Face_FindNearestColor(const MOS_StringTemp& elementName, const PIG_Color::RGBA_F32& color) const
{
    const Element* element = Face_GetElement(elementName);
    if (!element) return -1;
    const ColorGrid& grid = element->m_Colors;
    float best = FLT_MAX;
    int32_t result = 0;
    for (int32_t row = 0; row < grid.m_Y; ++row)
        for (int32_t col = 0; col < grid.m_X; ++col)
        {
            const PIG_Color::RGBA_F32& c = grid.ColorGrid_At(col, row);
            const float dr = c.r - color.r, dg = c.g - color.g, db = c.b - color.b, da = c.a - color.a;
            const float distance = dr * dr + dg * dg + db * db + da * da;
            if (distance < best)
            {
                best = distance;
                result = col + (grid.m_Y - row - 1) * grid.m_X;
            }
        }
    return result;
}

int32_t SGA_Face::Face_GetDerivate(const MOS_StringTemp& elementName, const MOS_StringTemp& derivateName) const
{
    const Element* element = Face_GetElement(elementName);
    if (!element) return -1;
    for (const Derivate& derivate : element->m_Derivates)
        if (FaceSameName(derivate.m_Name, derivateName)) return derivate.m_Value;
    return -1;
}

int32_t SGA_Face::Face_HasState(const MOS_StringTemp& elementName, const MOS_StringTemp& stateName) const
{
    const Element* element = Face_GetElement(elementName);
    if (!element) return 0;
    for (const State& state : element->m_States)
        if (FaceSameName(state.m_Name, stateName)) return 1;
    return 0;
}

int32_t SGA_Face::Face_GetNumOfViews(const MOS_StringTemp& elementName) const
{
    const Element* element = Face_GetElement(elementName);
    return element ? int32_t(element->m_Views.size()) : 0;
}

SGA_Face::ElementView* SGA_Face::Face_GetView(const MOS_StringTemp& elementName, int32_t index) const
{
    const Element* element = Face_GetElement(elementName);
    if (!element || uint32_t(index) >= uint32_t(element->m_Views.size())) return nullptr;
    return element->m_Views[size_t(index)].get();
}

const SGA_Face::Text& SGA_Face::Face_GetViewOText(const MOS_StringTemp& elementName, int32_t index) const
{
    ElementView* view = Face_GetView(elementName, index);
    return view ? view->m_OText : MOS_StringT_GetEmpty();
}

// ---- face-instance accessors ----

SGA_Face::ElementInstance* SGA_Face::Face_GetElementInstance(const MOS_StringTemp& faceName,
                                                            const MOS_StringTemp& elementName) const
{
    FaceInstance* instance = Face_GetInstance(faceName);
    return instance ? instance->FaceInstance_GetElementInstance(elementName) : nullptr;
}

int32_t SGA_Face::Face_GetViewIndex(const MOS_StringTemp& faceName, const MOS_StringTemp& elementName) const
{
    ElementInstance* element = Face_GetElementInstance(faceName, elementName);
    return element ? element->m_ViewIndex : -1;
}

int32_t SGA_Face::Face_SetViewIndex(const MOS_StringTemp& faceName, const MOS_StringTemp& elementName, int32_t index)
{
    FaceInstance* instance = Face_GetInstance(faceName);
    ElementInstance* element = instance ? instance->FaceInstance_GetElementInstance(elementName) : nullptr;
    if (!element || element->m_Element->m_Views.empty()) return 0;
    if (index != -1) index = int32_t(int64_t(index) % int64_t(element->m_Element->m_Views.size()));
    element->m_ViewIndex = index;
    instance->m_TextDirty = 1;
    instance->m_TextureDirty = 1;
    return 1;
}

SGA_Face::StateValue* SGA_Face::Face_GetStateValue(const MOS_StringTemp& faceName, const MOS_StringTemp& elementName,
                                                   const MOS_StringTemp& stateName) const
{
    ElementInstance* element = Face_GetElementInstance(faceName, elementName);
    return element ? element->ElementInstance_GetStateValue(stateName) : nullptr;
}

float SGA_Face::Face_GetStateFloat(const MOS_StringTemp& faceName, const MOS_StringTemp& elementName,
                                   const MOS_StringTemp& stateName, float fallback) const
{
    const StateValue* value = Face_GetStateValue(faceName, elementName, stateName);
    return value ? value->StateValue_GetValue() : fallback;
}

int32_t SGA_Face::Face_CanStepState(const MOS_StringTemp& faceName, const MOS_StringTemp& elementName,
                                    const MOS_StringTemp& stateName, int32_t step, int32_t relative) const
{
    const StateValue* value = Face_GetStateValue(faceName, elementName, stateName);
    if (!value) return 0;
    if (std::fabs(value->m_State->m_Max - value->m_State->m_Min) <= 9.5367431640625e-7f) return 0;
    const int64_t target = int64_t(step) + (relative ? value->m_Step : 0);
    return target >= 0 && target < value->m_State->m_NumOfSteps ? 1 : 0;
}

int32_t SGA_Face::Face_SetStateStep(const MOS_StringTemp& faceName, const MOS_StringTemp& elementName,
                                    const MOS_StringTemp& stateName, int32_t step, int32_t relative)
{
    FaceInstance* instance = Face_GetInstance(faceName);
    ElementInstance* element = instance ? instance->FaceInstance_GetElementInstance(elementName) : nullptr;
    StateValue* value = element ? element->ElementInstance_GetStateValue(stateName) : nullptr;
    if (!value) return -1;
    step = FaceClampStep(int64_t(step) + (relative ? value->m_Step : 0), *value->m_State);
    if (step != value->m_Step)
    {
        value->m_Step = step;
        instance->m_TextDirty = 1;
        instance->m_TextureDirty = 1;
    }
    return step;
}

int32_t SGA_Face::Face_SetStateFraction(const MOS_StringTemp& faceName, const MOS_StringTemp& elementName,
                                        const MOS_StringTemp& stateName, float fraction, int32_t relative)
{
    const StateValue* value = Face_GetStateValue(faceName, elementName, stateName);
    if (!value) return -1;
    const float steps = float(value->m_State->m_NumOfSteps - 1) * fraction;
    const int32_t step = std::isfinite(steps) && std::fabs(steps) < 2.0e9f ? int32_t(steps) : 0;
    return Face_SetStateStep(faceName, elementName, stateName, step, relative);
}

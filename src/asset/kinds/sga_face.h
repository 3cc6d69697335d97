// The face asset (kind 4): a face template ("template.des" with its elements, views, states and
// colour grids) and the named face instances built from it, their face texts, and the texture
// built for an instance from its coloured element pictures (sga_face_compose.cpp). Main thread,
// except the template load, which runs on a data-loader thread into data nobody else sees yet.
#pragma once

#include "asset/sga_asset.h"
#include "picture/pig_bitmap.h"
#include "runtime/con_data_by_string.h"
#include "runtime/evs_event.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class DES_Section;
class DRE_Texture;
class SGA_ElementInstance;
class SGA_FaceExecutor;
class SGA_FaceInstance;
class SGA_File;

namespace EVS_Tag
{
struct FaceTextureAvailable;
struct ViewDataCompleted;
struct ElementDataCompleted;
struct FaceInstanceTextureAvailable;
struct ElementInstanceEvent;
struct FaceInstanceEvent;
} // namespace EVS_Tag

class SGA_Face : public SGA_Asset
{
    RTTI_DECLARE_CLASS(SGA_Face)

public:
    using Text = MOS_StringT<24, 1>;

    struct Derivate
    {
        Text m_Name;
        int32_t m_Value = 0;
    };

    struct State
    {
        Text m_Name; // lower case
        float m_Min = 0.0f;
        float m_Max = 0.0f;
        int32_t m_Default = 0;
        int32_t m_NumOfSteps = 1;
    };

    // X by Y colours, row 0 at the bottom; sampled point, linear or cubic with clamped edges.
    class ColorGrid
    {
    public:
        enum : uint32_t
        {
            WRAP_X = 1,
            WRAP_Y = 2,
            SAMPLE_POINT = 8,
            SAMPLE_LINEAR = 16,
            SAMPLE_CUBIC = 32,
            SAMPLE_MASK = SAMPLE_POINT | SAMPLE_LINEAR | SAMPLE_CUBIC,
        };

        // 1 x 1 white, no wrapping, cubic.
        void ColorGrid_Reset();
        // Sets the size (each side at least 1 when not 0), every cell white.
        void ColorGrid_Resize(int32_t x, int32_t y);
        void ColorGrid_SetFlags(uint32_t flags);
        // Recomputes scale and half-texel offsets from size and sampling.
        void ColorGrid_UpdateSampling();
        PIG_Color::RGBA_F32& ColorGrid_At(int32_t column, int32_t row)
        {
            return m_Colors[size_t(row) * size_t(m_X) + size_t(column)];
        }
        const PIG_Color::RGBA_F32& ColorGrid_At(int32_t column, int32_t row) const
        {
            return m_Colors[size_t(row) * size_t(m_X) + size_t(column)];
        }
        // The colour at u, v in 0..1 by the grid's sampling; white for an empty grid.
        PIG_Color::RGBA_F32 ColorGrid_Sample(float u, float v) const;

        int32_t m_X = 0;
        int32_t m_Y = 0;
        std::vector<PIG_Color::RGBA_F32> m_Colors;
        uint32_t m_Flags = SAMPLE_CUBIC;
        float m_Scale[2] = {1.0f, 1.0f};
        float m_Offset[2] = {0.0f, 0.0f};
    };

    // One alternative picture of an element: preview, bitmap and mask files, and the pictures
    // loaded for it as file assets.
    class ElementView : public RTTI_Node
    {
        RTTI_DECLARE_CLASS_INLINE(ElementView, "ElementView", RTTI_Node)

    public:
        ElementView();
        ~ElementView() override;

        // Requests the bitmap and mask file assets; 1 when one is held or still awaited.
        int32_t ElementView_RequestPictures(int32_t priority, int32_t flags);
        // Reports the loaded pictures with ViewDataCompleted.
        void ElementView_CheckPictures();
        void OnBitmapAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record);
        void OnMaskAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record);

        MOS_FileName m_Preview;
        MOS_FileName m_Bitmap;
        MOS_FileName m_Mask;
        Text m_OText;

        RTTI_Reference<SGA_File> m_BitmapFile;
        RTTI_Reference<SGA_File> m_MaskFile;
        EVS_HandlerTemplate<ElementView> m_BitmapHandler;
        EVS_HandlerTemplate<ElementView> m_MaskHandler;
        EVS_Event2<const PIG_Bitmap32*, const PIG_Bitmap32*, ElementView, EVS_Tag::ViewDataCompleted>
            ViewDataCompleted;
    };

    struct Element
    {
        Text m_Name;
        Text m_LinkedElement;
        std::vector<Derivate> m_Derivates;
        std::vector<std::unique_ptr<ElementView>> m_Views;
        std::unique_ptr<ElementView> m_EmptyView;
        std::vector<State> m_States;
        Text m_DisplayName;
        ColorGrid m_Colors;
        MOS_FileName m_Preview;
        int32_t m_IsRendered = 1;
        float m_RenderOrder = 0.0f;

        // The view of the index, or the empty view outside 0 .. count - 1.
        ElementView* Element_GetView(int32_t index) const;
    };

    struct StateValue
    {
        const State* m_State = nullptr;
        int32_t m_Step = 0;

        // Min to Max by the step's place among the steps (the middle for fewer than 2 steps).
        float StateValue_GetValue() const;
    };

    class FaceInstance;

    class ElementInstance : public RTTI_Node
    {
        RTTI_DECLARE_CLASS_INLINE(ElementInstance, "ElementInstance", RTTI_Node)

    public:
        explicit ElementInstance(const Element* element);
        // Cancels its colouring job and deletes its result.
        ~ElementInstance() override;

        StateValue* ElementInstance_GetStateValue(const MOS_StringTemp& stateName);
        void ElementInstance_StartColoring(ElementView* view, const PIG_Bitmap32* bitmap, const PIG_Bitmap32* mask);
        // Whether the inputs equal those of the last job; stores them when asked.
        bool ElementInstance_CompareInputs(const PIG_Bitmap32* bitmap, const PIG_Bitmap32* mask, const float* color,
                                           int32_t store);
        void ElementInstance_DeleteResult();
        void OnViewDataCompletedImplementation(const EVS_RecordT<const PIG_Bitmap32*, const PIG_Bitmap32*>& record);
        void OnElementInstanceEventImplementation(
            const EVS_RecordT<SGA_ElementInstance*, MOS_Executable::EXECUTABLE_RESULT>& record);

        const Element* m_Element;
        int32_t m_ViewIndex = 0;
        std::vector<StateValue> m_StateValues;

        EVS_HandlerTemplate<ElementInstance> m_ViewHandler;
        EVS_HandlerTemplate<ElementInstance> m_ExecutorHandler;
        EVS_Event1<int32_t, ElementInstance, EVS_Tag::ElementDataCompleted> ElementDataCompleted;
        MOS_Executable::Identifier m_Job;
        int32_t m_Priority = 0;
        int32_t m_ColoringMode = 1;
        const PIG_Bitmap32* m_LastBitmap = nullptr;
        const PIG_Bitmap32* m_LastMask = nullptr;
        float m_LastColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        PIG_Bitmap32* m_Result = nullptr;
        int64_t m_ResultSum = -1;
    };

    class FaceInstance : public RTTI_Node
    {
        RTTI_DECLARE_CLASS_INLINE(FaceInstance, "FaceInstance", RTTI_Node)

    public:
        FaceInstance(const MOS_StringTemp& name, int32_t width, int32_t height);
        // Cancels its composition job, lets its texture go and deletes its element instances.
        ~FaceInstance() override;

        ElementInstance* FaceInstance_GetElementInstance(const MOS_StringTemp& elementName);
        void FaceInstance_DeleteElementInstances();
        void FaceInstance_Compose(ElementInstance* element, int32_t changed);
        void FaceInstance_OnComposed(SGA_FaceInstance* job);
        void OnElementDataCompletedImplementation(const EVS_RecordT<int32_t>& record);
        void OnFaceInstanceEventImplementation(
            const EVS_RecordT<SGA_FaceInstance*, MOS_Executable::EXECUTABLE_RESULT>& record);

        Text m_Name;
        int32_t m_Width;
        int32_t m_Height;
        int32_t m_UseCount = 0;
        std::vector<ElementInstance*> m_Elements; // owned
        int32_t m_TextDirty = 1;
        Text m_Text;
        int32_t m_TextureDirty = 1;

        EVS_HandlerTemplate<FaceInstance> m_ElementHandler;
        EVS_HandlerTemplate<FaceInstance> m_ExecutorHandler;
        EVS_Event1<int32_t, FaceInstance, EVS_Tag::FaceInstanceTextureAvailable> FaceTextureAvailable;
        int32_t m_RequestCount = 0;
        int32_t m_Priority = 0;
        int32_t m_Flags = 0;
        MOS_Executable::Identifier m_Job;
        int64_t m_PreviousSum = 0;
        RTTI_Reference<DRE_Texture> m_Texture;
    };

    // The loaded template and the face instances made from it.
    class Data : public SGA_Asset::OneStepLoadData
    {
    public:
        // pictureFolder: where the face's pictures lie, ending with "/"; language: the code of the
        // display names; templateName: the face's name, for the error lines.
        Data(const Text& pictureFolder, const Text& language, const Text& templateName);
        // Deletes every face instance.
        ~Data() override;

        // 0 when loaded, 2 on failure.
        int32_t LoadData_Load(int32_t step, SGA_AssetFiles& files) override;
        // The template's root section read from a loaded "template.des"; 0 or 2 as the load.
        int32_t Data_LoadTemplate(DES_Section& root);

        // The folder name + the value, unset when the value has no file-name part.
        MOS_FileName Data_ResolvePicture(const Text& value) const;
        void Data_UnpackPictures(const SGA_AssetFiles& files) const;

        Text m_PictureFolder;
        Text m_Language;
        Text m_TemplateName;
        MOS_FileName m_Logo;
        std::vector<Text> m_StateNames;
        std::vector<Element> m_Elements;
        CON_DataByString<FaceInstance> m_Instances;

    private:
        bool Data_LoadElement(DES_Section& section, int32_t index, Element& element);
        void Data_LoadColors(DES_Section& section, ColorGrid& grid);
    };

    SGA_Face();
    ~SGA_Face() override;

    int32_t Asset_GetKind() const override { return KIND_FACE; }
    LoadData* Asset_CreateLoadData() override;
    // Not while the application window is minimized.
    bool Asset_IsReadyForData() const override;

    // The loaded data, or null.
    Data* Face_GetData() const;
    const Text& Face_GetName() const { return m_RequestedName; }

    // Face instances and face texts.
    int32_t Face_CreateInstance(const MOS_StringTemp& name, int32_t width, int32_t height);
    int32_t Face_ReleaseInstance(const MOS_StringTemp& name);
    int32_t Face_ResetInstance(const MOS_StringTemp& name);
    int32_t Face_FromString(const MOS_StringTemp& name, const Text& text);
    const Text& Face_ToString(const MOS_StringTemp& name);
    FaceInstance* Face_GetInstance(const MOS_StringTemp& name) const;

    static Text Face_GetValidFaceString(const Text& text);
    static void Face_SetDefaultFaceString(const Text& text);
    static Text Face_GetTemplateName(const Text& text);
    static bool Face_IsBoyTemplate(const Text& text);
    static Text& GetStaticDefaultBoyFaceString();
    static Text& GetStaticDefaultFaceString();

    // Template accessors.
    const Element* Face_GetElement(const MOS_StringTemp& elementName) const;
    const Text& Face_GetElementName(int32_t index) const;
    int32_t Face_GetNumOfElements(int32_t excludeFollowers) const;
    int32_t Face_GetElementIndexOfEditorIndex(int32_t editorIndex) const;
    const Text& Face_GetEditorElementName(int32_t editorIndex) const;
    const Text& Face_GetLinkedElement(int32_t index, int32_t isEditorIndex) const;
    const Text* Face_GetElementDisplayName(const MOS_StringTemp& elementName) const;
    const MOS_FileName& Face_GetElementPreview(const MOS_StringTemp& elementName) const;
    const ColorGrid* Face_GetElementColors(const MOS_StringTemp& elementName) const;
    int32_t Face_FindNearestColor(const MOS_StringTemp& elementName, const PIG_Color::RGBA_F32& color) const;
    int32_t Face_GetDerivate(const MOS_StringTemp& elementName, const MOS_StringTemp& derivateName) const;
    int32_t Face_HasState(const MOS_StringTemp& elementName, const MOS_StringTemp& stateName) const;
    int32_t Face_GetNumOfViews(const MOS_StringTemp& elementName) const;
    ElementView* Face_GetView(const MOS_StringTemp& elementName, int32_t index) const;
    const Text& Face_GetViewOText(const MOS_StringTemp& elementName, int32_t index) const;

    // Face-instance accessors.
    ElementInstance* Face_GetElementInstance(const MOS_StringTemp& faceName, const MOS_StringTemp& elementName) const;
    int32_t Face_GetViewIndex(const MOS_StringTemp& faceName, const MOS_StringTemp& elementName) const;
    int32_t Face_SetViewIndex(const MOS_StringTemp& faceName, const MOS_StringTemp& elementName, int32_t index);
    StateValue* Face_GetStateValue(const MOS_StringTemp& faceName, const MOS_StringTemp& elementName,
                                   const MOS_StringTemp& stateName) const;
    float Face_GetStateFloat(const MOS_StringTemp& faceName, const MOS_StringTemp& elementName,
                             const MOS_StringTemp& stateName, float fallback) const;
    int32_t Face_CanStepState(const MOS_StringTemp& faceName, const MOS_StringTemp& elementName,
                              const MOS_StringTemp& stateName, int32_t step, int32_t relative) const;
    int32_t Face_SetStateStep(const MOS_StringTemp& faceName, const MOS_StringTemp& elementName,
                              const MOS_StringTemp& stateName, int32_t step, int32_t relative);
    int32_t Face_SetStateFraction(const MOS_StringTemp& faceName, const MOS_StringTemp& elementName,
                                  const MOS_StringTemp& stateName, float fraction, int32_t relative);

    // Texture of a face instance (sga_face_compose.cpp): 1 when a build is under way or was
    // already requested, 0 when the instance does not exist or has no picture to wait for.
    int32_t Face_RequestTexture(const MOS_StringTemp& faceName, int32_t priority, int32_t flags);
    void OnFaceTextureAvailableImplementation(const EVS_RecordT<int32_t>& record);

    // The face executor that runs the colouring and composition jobs; null without one.
    static SGA_FaceExecutor* GetStaticExecutor();
    // Where the views take the picture of a loaded file asset (at its own size, null when it has
    // none); empty: the file asset's own picture 0.
    static std::function<const PIG_Bitmap32*(SGA_File*)>& GetStaticFilePicture();

    EVS_Event3<const Text*, DRE_Texture*, int32_t, SGA_Face, EVS_Tag::FaceTextureAvailable> FaceTextureAvailable;
    EVS_HandlerTemplate<SGA_Face> m_Handler;
};

// The texture of a face instance: each element's view loads its pictures as file assets, a
// colouring job tints each element's picture, a composition job draws the coloured layers into
// one bitmap and builds the texture, and the face asset announces it.
#include "asset/kinds/sga_face.h"
#include "asset/kinds/sga_face_jobs.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_loader.h"
#include "asset/sga_asset_services.h"
#include "asset/sga_face_executor.h"
#include "asset/sga_file.h"
#include "render/dre_texture.h"

#include <cmath>

namespace
{
// The value of the element's state, or the fallback when it has no such state.
float FaceComposeState(SGA_Face::ElementInstance& element, const char16_t* name, float fallback, bool* found = nullptr)
{
    // The found flag lets a caller tell a state whose value happens to equal the fallback from a
    // missing state. FaceInstance_Compose needs this to choose between per-axis and common scale.
    const SGA_Face::StateValue* value = element.ElementInstance_GetStateValue(name);
    if (found) *found = value != nullptr;
    return value ? value->StateValue_GetValue() : fallback;
}

SGA_Face::ElementInstance* FaceComposeSender(const EVS_Record& record)
{
    // The event record names its sender only as a plain RTTI_Node, so the class is checked before
    // the cast. A record without an event, or one from another class, gives null, and
    // OnElementDataCompletedImplementation then does nothing.
    RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
    return RTTI_IsKindOf(sender, SGA_Face::ElementInstance::GetStaticClass())
               ? static_cast<SGA_Face::ElementInstance*>(sender)
               : nullptr;
}
} // namespace

SGA_FaceExecutor* SGA_Face::GetStaticExecutor()
{
    // Controller, loader and executor can each be absent, and null is passed on at every step.
    // Callers therefore test the result before they cancel or start a job.
    SGA_AssetController* controller = SGA_GetAssetServices().assetController;
    SGA_AssetLoader* loader = controller ? controller->AssetController_GetAssetLoader() : nullptr;
    return loader ? loader->AssetLoader_GetFaceExecutor() : nullptr;
}

std::function<const PIG_Bitmap32*(SGA_File*)>& SGA_Face::GetStaticFilePicture()
{
    // One getter shared by all views and returned by reference, so assigning to it changes where
    // every later ElementView_CheckPictures takes its pictures.
    static std::function<const PIG_Bitmap32*(SGA_File*)> getter;
    return getter;
}

// ---- pictures of a view ----

SGA_Face::ElementView::~ElementView() = default;

int32_t SGA_Face::ElementView::ElementView_RequestPictures(int32_t priority, int32_t flags)
{
    // Views belong to the template element, so several face instances can ask for the same one.
    // While a file is still awaited, a second request only joins in: the one ViewDataCompleted
    // reaches everybody connected to the view by then.
    if (m_BitmapHandler.Handler_GetEventCount() > 0 || m_MaskHandler.Handler_GetEventCount() > 0) return 1;
    m_BitmapHandler.Handler_DisconnectAll();
    m_MaskHandler.Handler_DisconnectAll();
    SGA_AssetController* controller = SGA_GetAssetServices().assetController;
    // The pictures lie in the face's picture folder in the local cache: read there, never downloaded.
    const uint32_t requestFlags =
        uint32_t(SGA_Asset::REQUEST_LOCAL_FILE) | (flags ? uint32_t(SGA_Asset::REQUEST_KEEP) : 0u);
    if (controller && !m_Bitmap.FileName_GetName().StringMemory_IsEmpty())
    {
        SGA_File* file = controller->AssetController_RequestFile(m_Bitmap.FileName_GetFullName(), requestFlags, priority);
        m_BitmapFile = file;
        if (file)
            EVS_Connect(file->AssetEvent, file, this, m_BitmapHandler, &ElementView::OnBitmapAssetEventImplementation);
    }
    if (controller && !m_Mask.FileName_GetName().StringMemory_IsEmpty())
    {
        SGA_File* file = controller->AssetController_RequestFile(m_Mask.FileName_GetFullName(), requestFlags, priority);
        m_MaskFile = file;
        if (file) EVS_Connect(file->AssetEvent, file, this, m_MaskHandler, &ElementView::OnMaskAssetEventImplementation);
    }
    // One file is enough to count as a picture to wait for. With neither, Face_RequestTexture
    // skips the element instead of waiting for an event that would not come.
    return m_BitmapFile || m_MaskFile ? 1 : 0;
}

void SGA_Face::ElementView::OnBitmapAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>&)
{
    // The event value is ignored, so whatever the file asset reports ends the wait for it.
    // Disconnecting first makes the handler counts mean "still awaited": whichever of bitmap and
    // mask reports last runs the check, and a view with only a bitmap runs it at once.
    m_BitmapHandler.Handler_DisconnectAll();
    if (m_MaskHandler.Handler_GetEventCount() == 0) ElementView_CheckPictures();
}

void SGA_Face::ElementView::OnMaskAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>&)
{
    m_MaskHandler.Handler_DisconnectAll();
    if (m_BitmapHandler.Handler_GetEventCount() == 0) ElementView_CheckPictures();
}

void SGA_Face::ElementView::ElementView_CheckPictures()
{
    const auto& source = GetStaticFilePicture();
    const auto picture = [&source](SGA_File* file) -> const PIG_Bitmap32*
    { return !file ? nullptr : source ? source(file) : file->File_GetPicture(0, PIG_Point{0, 0}); };
    const PIG_Bitmap32* bitmap = picture(m_BitmapFile.Get());
    const PIG_Bitmap32* mask = picture(m_MaskFile.Get());
    // A mask is used only at exactly the bitmap's size. A 256 x 256 bitmap with a 128 x 128 mask
    // is reported with a null mask, so the element is coloured without one.
    if (bitmap && mask && bitmap->Bitmap_GetSize() != mask->Bitmap_GetSize()) mask = nullptr;
    ViewDataCompleted.Event_Fire(bitmap, mask);
}

// ---- colouring of an element ----

SGA_Face::ElementInstance::~ElementInstance()
{
    ElementInstance_DeleteResult();
    if (SGA_FaceExecutor* executor = GetStaticExecutor()) executor->Executor_CancelExecutable(m_Job);
}

void SGA_Face::ElementInstance::ElementInstance_DeleteResult()
{
    PIG_DeleteBitmap(m_Result);
    // -1 stands for "no result" and still enters the sum that FaceInstance_OnComposed builds, so
    // an element losing or gaining its picture shifts that sum too.
    m_ResultSum = -1;
}

bool SGA_Face::ElementInstance::ElementInstance_CompareInputs(const PIG_Bitmap32* bitmap, const PIG_Bitmap32* mask,
                                                              const float* color, int32_t store)
{
    // Pictures are compared by address, not by content, and the remembered pointers are not
    // dereferenced here. The same picture loaded again at another address counts as a new input.
    bool same = bitmap == m_LastBitmap && mask == m_LastMask;
    // The tolerance is 2^-20 per channel: 0.5 against 0.5000005 is still the same colour, 0.5
    // against 0.50001 is not.
    for (int32_t i = 0; i < 4; ++i) same = same && std::fabs(color[i] - m_LastColor[i]) <= 9.5367431640625e-7f;
    if (store)
    {
        m_LastBitmap = bitmap;
        m_LastMask = mask;
        std::copy(color, color + 4, m_LastColor);
    }
    return same;
}

void SGA_Face::ElementInstance::OnViewDataCompletedImplementation(
    const EVS_RecordT<const PIG_Bitmap32*, const PIG_Bitmap32*>& record)
{
    RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
    ElementView* view = RTTI_IsKindOf(sender, ElementView::GetStaticClass()) ? static_cast<ElementView*>(sender) : nullptr;
    ElementInstance_StartColoring(view, record.Arg<0>(), record.Arg<1>());
}

void SGA_Face::ElementInstance::ElementInstance_StartColoring(ElementView*, const PIG_Bitmap32* bitmap,
                                                              const PIG_Bitmap32* mask)
{
    // Each request wants one answer from the view. Face_RequestTexture connects this handler again
    // for the next one.
    m_ViewHandler.Handler_DisconnectAll();
    // A colour state the element does not have counts as 1.0. The values are read now, when the
    // pictures have arrived, so state changes made since the request are included.
    const float color[4] = {FaceComposeState(*this, u"cr", 1.0f), FaceComposeState(*this, u"cg", 1.0f),
                            FaceComposeState(*this, u"cb", 1.0f), FaceComposeState(*this, u"ca", 1.0f)};
    SGA_FaceExecutor* executor = GetStaticExecutor();
    // Equal inputs have three outcomes: a result still held is announced as unchanged (0), a job
    // still in the executor is left to finish and report, and otherwise a new job starts. The last
    // case is normal after a composition, which takes the result away while the remembered inputs
    // stay.
    if (ElementInstance_CompareInputs(bitmap, mask, color, 0))
    {
        if (m_Result)
        {
            ElementDataCompleted.Event_Fire(0);
            return;
        }
        if (executor && executor->Executor_HasExecutable(m_Job)) return;
    }
    else
    {
        // The running job works on outdated inputs. It is cancelled before the new inputs are
        // stored, so that the remembered inputs describe the job started below.
        if (executor) executor->Executor_CancelExecutable(m_Job);
        ElementInstance_CompareInputs(bitmap, mask, color, 1);
    }
    if (!executor) return;
    EVS_Connect(executor->ElementInstanceEvent, executor, this, m_ExecutorHandler,
                &ElementInstance::OnElementInstanceEventImplementation);
    auto* job = new SGA_ElementInstance(color, m_ColoringMode, bitmap, mask);
    m_Job = executor->Executor_ExecutableRun(job, m_Priority, 1, 1, 0.0f);
}

void SGA_Face::ElementInstance::OnElementInstanceEventImplementation(
    const EVS_RecordT<SGA_ElementInstance*, MOS_Executable::EXECUTABLE_RESULT>& record)
{
    SGA_ElementInstance* job = record.Arg<0>();
    // The executor's event is common to the jobs of all elements, so the identifier picks out this
    // element's own. It also drops a late report from an earlier job, because m_Job already holds
    // the newer identifier.
    if (!job || job->Executable_GetIdentifier() != m_Job) return;
    PIG_DeleteBitmap(m_Result);
    m_Result = job->ElementInstance_TakeResult();
    m_ResultSum = job->m_ResultSum;
    // 1 marks the element as changed and makes the face instance dirty. It is fired even if the
    // job gave no bitmap; otherwise FaceInstance_Compose would keep waiting for this element.
    ElementDataCompleted.Event_Fire(1);
}

// ---- composition of a face instance ----

SGA_Face::FaceInstance::FaceInstance(const MOS_StringTemp& name, int32_t width, int32_t height)
    : m_Name(name), m_Width(width), m_Height(height)
{
}

SGA_Face::FaceInstance::~FaceInstance()
{
    if (SGA_FaceExecutor* executor = GetStaticExecutor()) executor->Executor_CancelExecutable(m_Job);
    m_Texture = nullptr;
    // The elements go last, after the composition job is cancelled. Each element's destructor then
    // cancels its own colouring job.
    FaceInstance_DeleteElementInstances();
}

void SGA_Face::FaceInstance::OnElementDataCompletedImplementation(const EVS_RecordT<int32_t>& record)
{
    if (ElementInstance* element = FaceComposeSender(record)) FaceInstance_Compose(element, record.Arg<0>());
}

void SGA_Face::FaceInstance::FaceInstance_Compose(ElementInstance* element, int32_t changed)
{
    // The connections left in m_ElementHandler are the elements still awaited, so the reporting
    // one is removed before counting. With three elements connected, the first two calls return
    // below and the third goes on to compose.
    m_ElementHandler.Handler_DisconnectFromSender(element);
    // One changed element is enough, and an unchanged one does not clear the flag. Only a finished
    // composition does, so a cancelled one leaves the face dirty.
    if (changed == 1) m_TextureDirty = 1;
    if (m_ElementHandler.Handler_GetEventCount() > 0) return;
    if (!m_TextureDirty)
    {
        // Nothing to build: the current texture answers every request so far, and the next
        // request builds again.
        m_RequestCount = 1;
        // With the count at 1, OnFaceTextureAvailableImplementation announces the texture instead
        // of requesting it again. The 0 says that the picture is the same as before.
        if (m_Texture && (m_Texture->m_Flags & DRE_Texture::FLAG_LOADED)) FaceTextureAvailable.Event_Fire(0);
        m_RequestCount = 0;
        FaceTextureAvailable.Event_DisconnectAll();
        return;
    }
    SGA_FaceExecutor* executor = GetStaticExecutor();
    if (!executor) return;
    executor->Executor_CancelExecutable(m_Job);

    std::vector<SGA_FaceInstance::Layer> layers;
    for (ElementInstance* instance : m_Elements)
    {
        if (!instance->m_Element->m_IsRendered) continue;
        SGA_FaceInstance::Layer layer;
        layer.m_X = FaceComposeState(*instance, u"px", 0.5f);
        layer.m_Y = FaceComposeState(*instance, u"py", 0.5f);
        bool hasX = false, hasY = false, hasBoth = false;
        const float sx = FaceComposeState(*instance, u"sx", 1.0f, &hasX);
        const float sy = FaceComposeState(*instance, u"sy", 1.0f, &hasY);
        const float sc = FaceComposeState(*instance, u"sc", 1.0f, &hasBoth);
        // Scales are relative to a face of 256 x 256. At width 512 an "sc" of 0.5 gives 2.0 * 0.5
        // = 1.0; if the element also has "sx" at 1.5, that replaces "sc" for this axis and gives
        // 3.0. The fallback of 1.0 applies only when both are missing.
        layer.m_ScaleX = float(m_Width) / 256.0f * (hasX ? sx : sc);
        layer.m_ScaleY = float(m_Height) / 256.0f * (hasY ? sy : sc);
        layer.m_Rotation = FaceComposeState(*instance, u"rz", 0.0f);
        layer.m_RenderOrder = instance->m_Element->m_RenderOrder;
        if (instance->m_Result && instance->m_Result->Bitmap_GetWidth() > 0 && instance->m_Result->Bitmap_GetHeight() > 0)
        {
            // The bitmap passes to the layer, and the element's pointer is cleared so that the
            // element cannot delete it while the job draws. m_ResultSum stays as it is, because
            // FaceInstance_OnComposed still needs it.
            layer.m_Bitmap = instance->m_Result;
            instance->m_Result = nullptr;
        }
        else
            PIG_DeleteBitmap(instance->m_Result);
        layers.push_back(layer);
    }
    EVS_Connect(executor->FaceInstanceEvent, executor, this, m_ExecutorHandler,
                &FaceInstance::OnFaceInstanceEventImplementation);
    auto* job = new SGA_FaceInstance(m_Width, m_Height, std::move(layers));
    m_Job = executor->Executor_ExecutableRun(job, m_Priority, 1, 1, 0.0f);
}

void SGA_Face::FaceInstance::OnFaceInstanceEventImplementation(
    const EVS_RecordT<SGA_FaceInstance*, MOS_Executable::EXECUTABLE_RESULT>& record)
{
    SGA_FaceInstance* job = record.Arg<0>();
    if (job && job->Executable_GetIdentifier() == m_Job) FaceInstance_OnComposed(job);
}

void SGA_Face::FaceInstance::FaceInstance_OnComposed(SGA_FaceInstance* job)
{
    // Cleared only here, once the job has really finished.
    m_TextureDirty = 0;
    int64_t sum = 0;
    // The sum is a fingerprint of the element results. Results of 100 and 250 plus one element
    // without a picture (-1) give 349; if the previous composition also gave 349, the texture is
    // announced as unchanged.
    for (ElementInstance* element : m_Elements) sum += element->m_ResultSum;
    const int32_t changed = sum != m_PreviousSum ? 1 : 0;
    m_PreviousSum = sum;
    // Must follow the summing, since it sets every sum back to -1. It also frees the results of
    // elements that are not rendered, which the composition did not take.
    for (ElementInstance* element : m_Elements) element->ElementInstance_DeleteResult();
    // A job without a texture leaves the previous one in place, so the face keeps its last
    // picture.
    if (DRE_Texture* texture = job->m_Texture.Get()) m_Texture = texture;
    if (m_Texture && (m_Texture->m_Flags & DRE_Texture::FLAG_LOADED)) FaceTextureAvailable.Event_Fire(changed);
}

// ---- requests and delivery ----

int32_t SGA_Face::Face_RequestTexture(const MOS_StringTemp& faceName, int32_t priority, int32_t flags)
{
    FaceInstance* instance = Face_GetInstance(faceName);
    if (!instance) return 0;
    ++instance->m_RequestCount;
    instance->m_Priority = priority;
    instance->m_Flags = flags;
    // Only the first request starts a build. Later ones are just counted, with their priority and
    // flags kept for the rebuild that OnFaceTextureAvailableImplementation starts.
    if (instance->m_RequestCount > 1) return 1;

    // Connections left from an earlier round would distort the count of awaited elements in
    // FaceInstance_Compose or deliver twice, so each build starts with none.
    m_Handler.Handler_DisconnectFromSender(instance);
    instance->m_ElementHandler.Handler_DisconnectAll();
    bool waiting = false;
    for (ElementInstance* element : instance->m_Elements)
    {
        element->m_ViewHandler.Handler_DisconnectAll();
        ElementView* view = element->m_Element->Element_GetView(element->m_ViewIndex);
        // An element without pictures is not waited for, but if it is rendered it still gets a
        // layer in the composition, only without a bitmap from here.
        if (!view || view->ElementView_RequestPictures(priority, flags) != 1) continue;
        element->m_Priority = priority;
        EVS_Connect(view->ViewDataCompleted, view, element, element->m_ViewHandler,
                    &ElementInstance::OnViewDataCompletedImplementation);
        EVS_Connect(element->ElementDataCompleted, element, instance, instance->m_ElementHandler,
                    &FaceInstance::OnElementDataCompletedImplementation);
        waiting = true;
    }
    if (!waiting)
    {
        // Takes back the count from above. Otherwise the next request would see 2 and return as if
        // a build were running.
        --instance->m_RequestCount;
        return 0;
    }
    EVS_Connect(instance->FaceTextureAvailable, instance, this, m_Handler, &SGA_Face::OnFaceTextureAvailableImplementation);
    return 1;
}

void SGA_Face::OnFaceTextureAvailableImplementation(const EVS_RecordT<int32_t>& record)
{
    RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
    if (!RTTI_IsKindOf(sender, FaceInstance::GetStaticClass())) return;
    auto* instance = static_cast<FaceInstance*>(sender);
    m_Handler.Handler_DisconnectFromSender(instance);
    const int32_t count = instance->m_RequestCount;
    // Must be zero before the request below, which would otherwise take itself for a repeat and
    // start nothing.
    instance->m_RequestCount = 0;
    // Requests that came during the build may want newer states, so this texture is not announced
    // and one more build runs. Three requests in a row thus give two builds and a single
    // announcement, after the second.
    if (count > 1)
        Face_RequestTexture(instance->m_Name, instance->m_Priority, instance->m_Flags);
    else
        FaceTextureAvailable.Event_Fire(&instance->m_Name, instance->m_Texture.Get(), record.Arg<0>());
}

/*
 * Lets a left click on a placeholder object choose a local file and show it on that object.
 * Starting the embed connects it to its visual's selection event; a selection that passes the
 * checks connects two answer handlers and asks the global events for a dialog. The answer is an
 * event carrying the node that asked, so each handler first compares that node with itself. The
 * two connections double as the record of a pending dialog and are dropped together. A .bah or
 * .bab file becomes an animation embed, other files an asset request on the visual.
 */
#include "scene/embeds/emb_editor_visual.h"

#include "base/mos_file_name.h"
#include "data/jsn_json.h"
#include "files/mos_file.h"
#include "platform/os_file_dialog.h"
#include "platform/os_global_events.h"
#include "platform/os_windows.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/embeds/emb_animation.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_switches.h"

#include <string>

RTTI_DEFINE_CLASS(EMB_EditorVisual, "EMB_EditorVisual", EMB_Embed)

namespace
{
using EditorText = EMB_Embed::Text;

// The channel of the scene's input focus that a selection clears.
constexpr int32_t kEditorFocusChannel = 6;
// The dialog's filters: description and patterns, twice, then the end.
constexpr char16_t kEditorFilter[] = u"Asset Files\0*.fbx;*.rar;*.msh;*.msb;*.bah;*.bab;*.pak;*.pakc\0"
                                     u"All Files (*.*)\0*.*\0";

std::u16string EditorUtf16(const EditorText& text)
{
    return std::u16string(text.StringMemory_GetText(), size_t(text.StringMemory_GetLength()));
}

// Folds A to Z only; any other letter, accented ones included, must match exactly.
char16_t EditorLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

// Whether the text starts with the prefix, the case of A-Z ignored and both separators alike.
bool EditorStartsWith(const std::u16string& text, const std::u16string& prefix)
{
    // An empty prefix matches nothing here, unlike the usual rule for prefixes.
    if (prefix.empty() || text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
    {
        char16_t a = EditorLower(text[i]), b = EditorLower(prefix[i]);
        if (a == u'\\') a = u'/';
        if (b == u'\\') b = u'/';
        if (a != b) return false;
    }
    return true;
}
} // namespace

EMB_EditorVisual::EMB_EditorVisual()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

EMB_EditorVisual::~EMB_EditorVisual()
{
    // The embed can go while its dialog is still open; with the handlers disconnected the late
    // answer no longer reaches it.
    m_SelectedHandler.Handler_DisconnectAll();
    EditorVisual_DisconnectDialog();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

const EMB_Embed::Text& EMB_EditorVisual::GetStaticSectionName()
{
    return EMB_GetSectionName(EMB_KIND_EDITOR_VISUAL);
}

int32_t EMB_EditorVisual::Embed_Start()
{
    // A repeated call must not connect the selection handler a second time.
    if (m_EditorFlags & FLAG_STARTED) return 1;
    const JSN_Json* document = Embed_GetMetaJson();
    if (!document) return 0;
    const MOS_StringTemp name = JSN_ToView(GetStaticSectionName());
    // A missing or empty text leaves the flag unset, so the embed stays invalid and hears no
    // selections.
    if (!document->Section_HasString(name) ||
        document->Section_GetStringOrDefault(name, EditorText()).StringMemory_IsEmpty())
        return 0;
    m_EditorFlags |= FLAG_STARTED;
    if (SGS_Visual* visual = Embed_GetVisual())
        EVS_Connect(visual->MemberSelected, visual, this, m_SelectedHandler,
                    &EMB_EditorVisual::OnMemberSelectedImplementation);
    return 1;
}

int32_t EMB_EditorVisual::EditorVisual_IsDialogOpen() const
{
    return m_DoneHandler.Handler_GetEventCount() > 0 || m_CanceledHandler.Handler_GetEventCount() > 0 ? 1 : 0;
}

void EMB_EditorVisual::EditorVisual_DisconnectDialog()
{
    m_DoneHandler.Handler_DisconnectAll();
    m_CanceledHandler.Handler_DisconnectAll();
}

void EMB_EditorVisual::OnMemberSelectedImplementation(
    const EVS_RecordT<SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record)
{
    SGS_Scene* scene = Embed_GetScene();
    if (!scene || (scene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE) ||
        record.Arg<0>() != SGS_Member::ST_ENTERED || record.Arg<1>() != SGS_ScenePick::BT_LEFT)
        return;
    // Runs before the switch is tested, so the focus is cleared even when the click is then
    // refused with a warning.
    scene->Scene_ClearInputFocus(kEditorFocusChannel);
    if (!SGS_SceneSwitches::SceneSwitches_On(SGS_SceneSwitches::SWITCH_CONTENT_CREATION))
    {
        RTTI_Class* cls = GetClass();
        cls->Class_Warn("EMB_EditorVisual::OnMemberSelectedImplementation",
                        MOS_StringTemp(u"Content creation not allowed!"));
        return;
    }
    // A further click while an answer is pending is ignored, which keeps one embed to one dialog.
    if (EditorVisual_IsDialogOpen()) return;
    OS_GlobalEvents* events = OS_GlobalEvents::GetInstance();
    if (!events) return;
    // Connected first: a dialog that cannot start answers at once with its cancel.
    EVS_Connect(events->FileDialogDone, events, this, m_DoneHandler,
                &EMB_EditorVisual::OnFileDialogDoneImplementation);
    EVS_Connect(events->FileDialogCanceled, events, this, m_CanceledHandler,
                &EMB_EditorVisual::OnFileDialogCanceledImplementation);
    OS_FileDialogInfo info;
    info.filter = kEditorFilter;
    // Passing this as the requester lets the answer carry it back as its first argument, which
    // both answer handlers compare.
    events->GlobalEvents_OpenFileDialog(this, &info, 0);
}

void EMB_EditorVisual::OnFileDialogCanceledImplementation(const EVS_RecordT<RTTI_Node*>& record)
{
    if (record.Arg<0>() == this) EditorVisual_DisconnectDialog();
}

void EMB_EditorVisual::OnFileDialogDoneImplementation(
    const EVS_RecordT<RTTI_Node*, MOS_StringT<24, 1>>& record)
{
    if (record.Arg<0>() != this) return;
    // Done before the branches below, so every way out leaves the embed able to open the next
    // dialog.
    EditorVisual_DisconnectDialog();
    const EditorText path = record.Arg<1>();
    MOS_FileName file;
    file.FileName_Set(MOS_StringTemp(path));
    const EditorText& extension = file.FileName_GetExtension();
    // The extension keeps its leading dot: the literals include it, and the cache copy joins name
    // and extension with nothing between.
    const auto is = [&](const char16_t* text)
    { return MOS_StringTemp(extension).StringTemp_IsEqual(MOS_StringTemp(text)); };
    SGS_Visual* visual = Embed_GetVisual();
    if (is(u".bah") || is(u".bab"))
    {
        const EMB_AnimationRequest animation = EMB_AnimationRequest::Animation_ByName(
            path, EMB_AnimationRequest::MODE_LOOP, EMB_AnimationRequest::START_AT_ONCE,
            EMB_AnimationRequest::FLAG_LOCAL_FILE | EMB_AnimationRequest::FLAG_RELOAD, 1.0f,
            EMB_AnimationRequest::kUnsetPhase, EMB_AnimationRequest::kDefaultBlendTime, EditorText());
        EMB_Embed* embed = EMB_CreateEmbed(Embed_GetEmbeds(), MOS_StringTemp(u"EMB_Animation"), 1);
        // The factory hands back the base type, so the class is checked before the cast; on a
        // mismatch nothing is played.
        if (RTTI_IsKindOf(embed, EMB_Animation::GetStaticClass()))
            static_cast<EMB_Animation*>(embed)->Animation_Play(animation, 1);
        return;
    }
    if (!visual) return;
    EditorText chosen = path;
    if (is(u".rar"))
    {
        OS_Windows* os = OS_GetInstance();
        // Without the system object the path is empty, which turns the copy off and requests the
        // archive where it lies.
        const std::u16string cache =
            os ? EditorUtf16(os->OS_GetDataStorageLocation(2).FileName_GetFullName()) + u"Cache"
               : std::u16string();
        const std::u16string text = EditorUtf16(path);
        // With a cache of D:/Data/Cache, E:/in/box.rar is copied to D:/Data/Cache/temp/box.rar and
        // that copy is requested. An archive already under the cache, or one without an absolute
        // path, is used in place.
        if (!cache.empty() && text.size() > 1 && MOS_FileName_IsAbsoluteName(file) &&
            !EditorStartsWith(text, cache))
        {
            const std::u16string copy =
                cache + u"/temp/" + EditorUtf16(file.FileName_GetName()) + EditorUtf16(extension);
            // The result is not looked at: a failed copy shows as the visual's failed request.
            MOS_FileBase::Directory_Create(MOS_FileName(EditorText(cache.c_str())));
            MOS_FileBase::Directory_Create(MOS_FileName(EditorText((cache + u"/temp").c_str())));
            MOS_File::File_Copy(file, MOS_FileName(EditorText(copy.c_str())), false);
            chosen = EditorText(copy.c_str());
        }
    }
    visual->Visual_RequestAsset(MOS_StringTemp(chosen), kRequestFlags, kRequestPriority, 0);
}

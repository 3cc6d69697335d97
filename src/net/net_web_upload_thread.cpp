#include "net/net_web_upload_thread.h"

#include "base/mos_string_tokenizer.h"
#include "files/mos_file.h"
#include "net/net_record_queue.h"
#include "platform/os_windows.h"
#include "port/net/net_http.h"

#include <string>

RTTI_DEFINE_CLASS(NET_WebUploadThread, "NET_WebUploadThread", OS_Thread)

namespace
{
using String = MOS_StringT<24, 1>;

void Warn(const char* method, const String& text)
{
    NET_WebUploadThread::GetStaticClass()->Class_Warn(method, MOS_StringTemp(text));
}

// "ok" in any case of A to Z.
bool IsOk(const String& word)
{
    if (word.StringMemory_GetLength() != 2) return false;
    return (word[0] == u'o' || word[0] == u'O') && (word[1] == u'k' || word[1] == u'K');
}
} // namespace

// The upload component with its event handlers; they run on the upload thread.
class NET_IpworksWebUpload : public port::net::HttpEvents
{
public:
    NET_IpworksWebUpload() : m_Upload(this) {}

    void OnTransfer(int32_t direction, int64_t, int32_t, std::span<const uint8_t> data) override
    {
        if (direction != 1) return;
        m_ResponseText.StringMemory_SetChars(reinterpret_cast<const char*>(data.data()),
                                             static_cast<int32_t>(data.size()), 1);
    }
    void OnError(int32_t code, std::string_view description) override
    {
        String text(std::to_string(code).c_str());
        text += " ";
        text.StringMemory_SetChars(description.data(), static_cast<int32_t>(description.size()), 1);
        Warn("NET_IpworksWebUpload::FireError", text);
    }

    port::net::WebUpload m_Upload;
    String m_ResponseText;
};

NET_WebUploadThread::NET_WebUploadThread() : m_StartEvent(1, 0), m_StopEvent(1, 0)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    m_Results.Stack_Resize(RESULT_SLOTS, 0);
}

NET_WebUploadThread::~NET_WebUploadThread()
{
    WebUploadThread_Stop();
    delete m_Component.exchange(nullptr);
    while (!m_Results.Stack_IsEmpty()) delete m_Results.Stack_Pop();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

bool NET_WebUploadThread::UploadFile(const FileInfo& info)
{
    const MOS_FileName& file = info.file;
    if (info.url.StringMemory_IsEmpty() || (file.FileName_GetDirectory().StringMemory_IsEmpty() &&
                                            file.FileName_GetName().StringMemory_IsEmpty() &&
                                            file.FileName_GetExtension().StringMemory_IsEmpty()))
    {
        Warn("NET_WebUploadThread::UploadFile", String("no address or file name set"));
        return false;
    }
    if (!MOS_FileName_Exists(file, 0))
    {
        Warn("NET_WebUploadThread::UploadFile", String("specified file does not exist"));
        return false;
    }
    if (m_Busy.load())
    {
        // A hand-over while busy would overwrite the running upload.
        Warn("NET_WebUploadThread::UploadFile()", String("Already loading."));
        return false;
    }
    m_Current = info;
    m_Busy.store(1);
    m_StartEvent.Set();
    return true;
}

bool NET_WebUploadThread::WebUploadThread_PopResult(FileInfo& out)
{
    return NET_PopRecord(m_Lock, m_Results, out);
}

void NET_WebUploadThread::WebUploadThread_Stop()
{
    m_StopEvent.Set();
    if (NET_IpworksWebUpload* component = m_Component.load()) component->m_Upload.Interrupt();
    Thread_WaitForEnd();
}

int32_t NET_WebUploadThread::Run()
{
    if (!m_Component.load())
    {
        auto* component = new NET_IpworksWebUpload();
        component->m_Upload.Config("UserAgent=tarvo");
        if (!m_TrustedCAFile.StringMemory_IsEmpty())
            component->m_Upload.Config("TrustedCAFile=" + OS_NarrowBytes(m_TrustedCAFile));
        OS_Windows* os = OS_GetInstance();
        if (!(os && os->OS_GetCommandLine().CommandLine_HasParameter(u"-no_ip6")))
            component->m_Upload.Config("UseIPv6=2");
        m_Component.store(component);
    }
    do
    {
        if (m_StartEvent.Wait(PASS_MS))
        {
            PerformUpload();
            m_StartEvent.Reset();
            m_Busy.store(0);
        }
    } while (!m_StopEvent.Wait(0));
    return 0;
}

void NET_WebUploadThread::PerformUpload()
{
    NET_IpworksWebUpload* component = m_Component.load();
    port::net::WebUpload& upload = component->m_Upload;
    component->m_ResponseText = String();
    upload.Reset();

    std::vector<uint8_t> bytes;
    if (!MOS_File::File_ReadContent(m_Current.file, bytes))
    {
        OnLoadingFailed(0);
        return;
    }
    String sentName = m_Current.file.FileName_GetName();
    sentName += m_Current.file.FileName_GetExtension(); // the extension holds its dot
    upload.SetFileFormName("file");
    upload.SetFileName(OS_NarrowBytes(sentName));
    upload.SetFileData(bytes);
    for (const auto& [name, value] : m_Current.formFields)
    {
        const int32_t code = upload.AddFormVar(OS_NarrowBytes(name), OS_NarrowBytes(value));
        if (code != 0)
        {
            OnLoadingFailed(code);
            return;
        }
    }
    const int32_t code = upload.Upload(OS_NarrowBytes(m_Current.url));
    if (code != 0)
        OnLoadingFailed(code);
    else
        OnLoadingCompleted();
}

void NET_WebUploadThread::OnLoadingCompleted()
{
    const String& response = m_Component.load()->m_ResponseText;
    bool ok = response.StringMemory_IsEmpty();
    if (!ok)
    {
        MOS_StringTokenizer tokens(response, 0, u' ');
        ok = IsOk(tokens.Tokenizer_NextToken(String()));
    }
    if (!ok)
    {
        String text("error response encountered: ");
        text += response;
        Warn("NET_WebUploadThread::OnLoadingCompleted", text);
    }
    m_Current.success = ok ? 1 : 0;
    PushResult();
}

void NET_WebUploadThread::OnLoadingFailed(int32_t code)
{
    String text("error code: ");
    text += std::to_string(code).c_str();
    text += " server response: ";
    text += m_Component.load()->m_ResponseText;
    Warn("NET_WebUploadThread::OnLoadingFailed", text);
    m_Current.success = 0;
    PushResult();
}

void NET_WebUploadThread::PushResult()
{
    auto* copy = new FileInfo(m_Current);
    OS_CriticalSectionGuard guard(m_Lock);
    m_Results.Stack_Push(copy, RESULT_SLOTS);
}

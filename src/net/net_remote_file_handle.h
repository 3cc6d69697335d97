// Download failure classes, the HTTP status table and the sorting of the HTTP component's
// connection statuses and error codes into failure classes.
//
// NET_RemoteFileHandleBase holds only the status table here; the download job that it
// becomes (an executable of the executor) is built with the executor.
#pragma once

#include "base/con_array.h"
#include "base/mos_string.h"

#include <cstdint>

// Failure classes of a download job.
enum NET_FailureClass : int32_t
{
    NET_FAILURE_DOWNLOAD = 1,   // download error
    NET_FAILURE_DATA = 2,       // no failure: the body has been received
    NET_FAILURE_NOT_FOUND = 3,  // not found, also empty or incomplete bodies
    NET_FAILURE_CONNECTION = 4, // host lookup or connection failure, server temporarily unable
    NET_FAILURE_NONE = 5,       // no failure (initial); success and redirection codes
};

class NET_RemoteFileHandleBase
{
public:
    struct HTTP_StatusCode
    {
        int32_t code = -1;
        MOS_StringT<24, 1> reason;
        MOS_StringT<24, 1> codeText; // code in decimal
        int32_t failureClass = NET_FAILURE_NONE;
    };

    // The process-wide table, filled on first use under the statics lock. Any thread.
    static const CON_Array1D<HTTP_StatusCode, 0>& StatusTable_Get();
    // Class of the last entry with the code; NET_FAILURE_NONE when there is none.
    static int32_t StatusTable_ClassOfCode(int32_t code);
    // Class of the last entry whose code text occurs in the text; NET_FAILURE_NONE when none.
    static int32_t StatusTable_ClassOfText(MOS_StringTemp text);
    // 1 when the table has an entry with the code.
    static int32_t StatusTable_HasCode(int32_t code);
};

// Class of a nonzero connection status (socket codes); NET_FAILURE_NONE for 0.
int32_t NET_IpworksHTTP_ClassOfConnectionStatus(int32_t status);
// Class of the component's error code e with its description; NET_FAILURE_NONE when the event
// changes nothing (code 200, the interruption of a cancelled job). An HTTP error status (151)
// is always a failure: its class from the status line in the description, a download error
// when that line holds no failing code.
int32_t NET_IpworksHTTP_ClassOfError(int32_t code, MOS_StringTemp description);
// Class of a received status line's code: the table's class, or a download error for a code
// outside the table that is not a success code (2xx). NET_FAILURE_NONE leaves the job's class.
int32_t NET_IpworksHTTP_ClassOfStatus(int32_t code);

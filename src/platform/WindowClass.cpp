/*
 * Looks a window class up by name and registers it only when that lookup fails, so repeated calls
 * for one name succeed and the first registration's settings stay.
 */
#include "WindowClass.h"

bool RegisterWindowClass(HINSTANCE Instance, const TWindowClass& Class) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    if (GetClassInfoExW(Instance, Class.Name, &wc))
        return true;
    wc = WNDCLASSEXW{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = Class.Proc;
    wc.hInstance = Instance;
    if (Class.Icon) {
        // LR_SHARED leaves both icons to the system, so nothing here destroys them.
        wc.hIcon = static_cast<HICON>(LoadImageW(Instance, Class.Icon, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
        wc.hIconSm = static_cast<HICON>(LoadImageW(Instance, Class.Icon, IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                   GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    }
    wc.hCursor = Class.Cursor;
    wc.hbrBackground = Class.Background;
    wc.lpszClassName = Class.Name;
    return RegisterClassExW(&wc) != 0;
}

// Resource and control ids of the shell extension's page.
#pragma once

#define IDD_DIGESTPAGE 100
#define IDC_PAGE_DIGESTS 1001
#define IDC_PAGE_PROGRESS 1002
#define IDC_PAGE_COMPARE_LABEL 1003
#define IDC_PAGE_COMPARE 1004
#define IDC_PAGE_VERDICT 1005
#define IDC_PAGE_COPY 1006
#define IDC_PAGE_OPEN 1007

#ifndef VELMARA_VELNAV_TOOL_H
#define VELMARA_VELNAV_TOOL_H

/* The browser library's export for tools: velmara-cli formfill runs the
   library's page code through it, in an application the call makes. */

#ifdef __cplusplus
extern "C" {
#endif

/* Receives the result, a zero-terminated UTF-8 JSON text; copy it. */
typedef void (*TVelnavToolOutput)(const char *json, void *context);

/* argc/argv: for the QApplication the call makes (none may exist yet).
   request: UTF-8 JSON with "data" (the 22 SetData texts), "engineUrl",
   "categories" (a Browser.ini), "url" or "html" with "asUrl", "fill",
   "focus", "insert", "shift", "submitString", "timeout" (seconds).
   Returns 0 when the page loaded, 1 when it did not in time, 2 for a bad request. */
typedef int (*TVelnavFormFill)(int argc, char **argv, const char *request, TVelnavToolOutput output, void *context);

#ifdef __cplusplus
}
#endif

#endif

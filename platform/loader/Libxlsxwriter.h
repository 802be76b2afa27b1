/*
 * Binds the listed libxlsxwriter calls to one shared library object inside the namespace
 * libxlsxwriter. Workbook and format types, constants and declarations still come from
 * xlsxwriter.h at build time.
 */
#pragma once
// The spreadsheet writer's functions this program calls, the library opened on the first of them.
#include "platform/loader/LazyLibrary.h"

#include <xlsxwriter.h>

namespace libxlsxwriter {

// Declared extern so that including files share the object built in Libraries.cpp from the SONAME.
extern const lazy::Library library; // Libraries.cpp

// Each name must match its declaration in xlsxwriter.h.
KV_LAZY_FUNCTION(library, format_set_align)
KV_LAZY_FUNCTION(library, format_set_border)
KV_LAZY_FUNCTION(library, format_set_font_name)
KV_LAZY_FUNCTION(library, format_set_font_size)
KV_LAZY_FUNCTION(library, format_set_num_format)
KV_LAZY_FUNCTION(library, lxw_strerror)
KV_LAZY_FUNCTION(library, lxw_workbook_free)
KV_LAZY_FUNCTION(library, workbook_add_format)
KV_LAZY_FUNCTION(library, workbook_add_worksheet)
KV_LAZY_FUNCTION(library, workbook_close)
KV_LAZY_FUNCTION(library, workbook_new_opt)
KV_LAZY_FUNCTION(library, workbook_validate_sheet_name)
KV_LAZY_FUNCTION(library, worksheet_merge_range)
KV_LAZY_FUNCTION(library, worksheet_set_column)
KV_LAZY_FUNCTION(library, worksheet_set_row)
KV_LAZY_FUNCTION(library, worksheet_write_blank)
KV_LAZY_FUNCTION(library, worksheet_write_boolean)
KV_LAZY_FUNCTION(library, worksheet_write_number)
KV_LAZY_FUNCTION(library, worksheet_write_string)

} // namespace libxlsxwriter

// The program's version and the maker's addresses, shared by the resource
// script and the about box.
#pragma once

#define KELVAROS_VERSION_TEXT "3.2"
#define KELVAROS_VERSION_COMMAS 3, 2, 0, 0

#define KELVAROS_WEB_TEXT "https://kelvaros.example/"
#define KELVAROS_MAIL_TEXT "support@kelvaros.example"

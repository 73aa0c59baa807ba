// The port drivers' string table that the library reads (ids 61440 up),
// kept in the string DLL Dravu00 beside the drivers.
#pragma once

#define IDS_KVIO_SIGNATURE 61440
#define IDS_KVIO_NT5_INSTALL_MODE 61445
#define IDS_KVIO_VXD_LINES 61456
#define IDS_KVIO_NT4_LINES_BEFORE 61552
#define IDS_KVIO_NT5_LINES_BEFORE 61560
#define IDS_KVIO_NT4_LINES_AFTER 61568
#define IDS_KVIO_NT5_LINES_AFTER 61584

// String 61440 of a table that belongs to the port drivers: 66 characters.
#define KVIO_SIGNATURE_TEXT "Tolvane KVIO port driver string table version 1 - do not translate"

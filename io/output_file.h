// Safe output files (placeholder; filled in by the output-file work).
#pragma once

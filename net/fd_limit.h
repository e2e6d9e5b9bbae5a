#pragma once

// The process's limit of open descriptors. Every device has a socket of its own, and a
// desktop session's soft limit (often 1,024) is below what a thousand devices need; the
// hard limit is what the administrator allows, so the soft one is raised to it at start.

// Raises the soft limit to the hard limit; the soft limit in force afterwards (-1 when it
// cannot be read). Unlimited hard limits are kept as they are.
long RaiseDescriptorLimit();

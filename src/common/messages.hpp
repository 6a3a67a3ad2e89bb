#pragma once
// Every console and error text of TIRAX, in one place. Texts with a leading blank carry it as
// part of the message. Free-format console lines are written as " " + text.
namespace tirax::msg {

// ---- command line -----------------------------------------------------------------------
// The version comes from the file VERSION at the top of the source tree, through the build
// (compile definition TIRAX_VERSION), so that the programs and the Python toolkit agree.
#ifndef TIRAX_VERSION
#error "TIRAX_VERSION is defined by the build from the file VERSION"
#endif
inline constexpr const char* VERSION = TIRAX_VERSION;
inline constexpr const char* USAGE =
    "Usage: tirax [OPTIONS] [INPUT]\n"
    "\n"
    "Computes the Green's functions of four point sources (explosion, strike-slip, dip-slip,\n"
    "clvd) in a layered viscoelastic half-space under gravity, for the run described by the\n"
    "input file INPUT. Without INPUT the program asks for the file name. Options come before\n"
    "the input file name.\n"
    "\n"
    "Options:\n"
    "  --accurate     accurate mode: a wavenumber taper that shrinks with the accuracy and a\n"
    "                 time transform without damping bias, so that the tables agree with the\n"
    "                 unsmoothed solution to about the requested accuracy (about twice the\n"
    "                 run time of the default mode); the tables say so in header line 5\n"
    "  -h, --help     print this help and exit\n"
    "  --progress[=N] every N seconds (default 60) a line on standard error with where the run\n"
    "                 is and the time left, also when standard error is a log file\n"
    "  --resume       continue a run that was stopped (killed, out of wall time): keep what\n"
    "                 its output files hold in full, compute the rest; the files end up\n"
    "                 byte-identical to those of an uninterrupted run. Refused, with no file\n"
    "                 changed, when the files are not those of this input and mode\n"
    "  --version      print the version and exit\n"
    "  --threads N    compute on N threads (default: every core the program may use); the\n"
    "                 output files are the same for every N, and so is the console apart\n"
    "                 from the run time\n"
    "  --             end of the options (for an input file whose name starts with '-')\n"
    "\n"
    "Exit status:\n"
    "  0  normal end (numerical warnings, if any, are counted in the closing banner), also\n"
    "     --resume of a finished run (nothing to do)\n"
    "  1  fatal error: bad input, an output file that cannot be written, a numerical stop,\n"
    "     output files that --resume refuses, another run writing the output folder; the\n"
    "     message is the last thing on the console\n"
    "  2  usage error on the command line, or an unexpected failure (e.g. out of memory)\n"
    "\n"
    "Documentation: README.md at the top of the TIRAX source tree, and its docs/ folder:\n"
    "  input.md (input file), output.md (output files), running.md (options, exit codes),\n"
    "  accuracy.md (accuracy and the accurate mode), parallel.md (threads and MPI),\n"
    "  robustness.md (interrupted runs, --resume), python.md (Python toolkit),\n"
    "  developing.md (building, tests, benchmarks).\n";
inline constexpr const char* USAGE_HINT = "Try 'tirax --help' for the usage.";
inline constexpr const char* ERR_UNKNOWN_OPTION = "Error: unknown option: ";
inline constexpr const char* ERR_OPTION_AFTER_INPUT =
    "Error: options go before the input file name: ";
inline constexpr const char* ERR_THREADS_MISSING = "Error: --threads needs a number of threads";
// followed by the largest count, ": " and the value given
inline constexpr const char* ERR_THREADS_VALUE =
    "Error: the number of threads must be a whole number from 1 to ";
// followed by the largest interval, ": " and the value given
inline constexpr const char* ERR_PROGRESS_VALUE =
    "Error: the progress interval must be a whole number of seconds from 1 to ";

// ---- dialogue and progress ------------------------------------------------------------------
inline constexpr const char* PROMPT_INPUT = " Please type the file name of input data: ";
inline constexpr const char* MODEL_TITLE = "the multi-layered poroelastic model:";
inline constexpr const char* PROCEEDING_ZREC = "Procedding zrec:";
inline constexpr const char* PROCESSING_SOURCE = " Processing for the source at depth:";
inline constexpr const char* SUBPROFILE_RULE = " ===============================================";
inline constexpr const char* FINDING_CUTOFF = " Finding upper cut-off frequency";
inline constexpr const char* FREQUENCIES_USED = " frequencies will be used, cut-off: ";
inline constexpr const char* FREQUENCIES_UNIT = "Hz";
inline constexpr const char* SUBPROFILE_TITLE = ". sub-profile: ";
inline constexpr const char* SUBPROFILE_ARROW = " -> ";
inline constexpr const char* SUBPROFILE_UNIT = " km";
inline constexpr const char* ACCURATE_MODE =
    " Accurate mode: wavenumber taper shrunk with the accuracy, unbiased time transform";
// Header line 5 of the tables in the two modes.
inline constexpr const char* HEADER_SUBTRACTED = "#(Okada solutions subtracted)";
inline constexpr const char* HEADER_SUBTRACTED_ACCURATE =
    "#(Okada solutions subtracted; accurate mode)";

// ---- progress line on standard error (a terminal, or a log with --progress) --------------------
// "zrec 1/2  zs 3/6  sub-profile 2/4  freq. 37/128  24% done, about 2 min 10 s left"
inline constexpr const char* PROGRESS_ZREC = "zrec ";
inline constexpr const char* PROGRESS_ZS = "  zs ";
inline constexpr const char* PROGRESS_SUBPROFILE = "  sub-profile ";
inline constexpr const char* PROGRESS_FREQUENCIES = "  freq. ";
inline constexpr const char* PROGRESS_DONE = "% done";
inline constexpr const char* PROGRESS_ABOUT = ", about ";
inline constexpr const char* PROGRESS_LEFT = " left";
inline constexpr const char* PROGRESS_SEC = " s";
inline constexpr const char* PROGRESS_MIN = " min";
inline constexpr const char* PROGRESS_HOURS = " h";
// the log style (--progress): "progress after 5 min 0 s: zrec 1/2  zs 3/6  24% done, ..."
inline constexpr const char* PROGRESS_AFTER = "progress after ";

// ---- fatal input errors (in the order the checks are made) ----------------------------------
inline constexpr const char* ERR_SAMP_RATIO = "Error: max. to min. sampling ratio < 1!";
inline constexpr const char* ERR_NR = "Error: wrong no of distance samples!";
inline constexpr const char* ERR_NR_MAX = "Error: max. no of distance samples exceeded!";
inline constexpr const char* ERR_NZS = "Error: wrong no of source depths!";
inline constexpr const char* ERR_NZS_MAX = "Error: max. no of source depths exceeded!";
inline constexpr const char* ERR_TWINDOW = " Error in input: wrong time window!";
inline constexpr const char* ERR_NT = " Error in input: time sampling no <= 0!";
inline constexpr const char* ERR_OUTDIR = "Error: wrong format for output directory!";
inline constexpr const char* ERR_LMAX = "the max. no of layers (lmax) too small defined!";
inline constexpr const char* ERR_ALPHA = "Error in tixmain: wrong value for parameter alpha!";
inline constexpr const char* ERR_VPVS = "inconsistent Vp/Vs ratio!";

// ---- fatal input errors found beyond the checks above -----------------------------------------
// The first message line names the problem; the reader adds a second line naming the input line.
inline constexpr const char* ERR_NO_INPUT_NAME = "Error: no input file name given!";
inline constexpr const char* ERR_OPEN_INPUT = "Error: cannot open input file: ";
inline constexpr const char* ERR_LINE_LONG = "Error in input: line longer than 180 characters!";
inline constexpr const char* ERR_TOO_FEW = "Error in input: too few values on the line (";
inline constexpr const char* ERR_EMPTY_VALUE = "Error in input: empty value on the line (value ";
inline constexpr const char* ERR_BAD_INTEGER = "Error in input: unreadable integer value \"";
inline constexpr const char* ERR_BAD_REAL = "Error in input: unreadable real value \"";
inline constexpr const char* ERR_NOT_FINITE = "Error in input: value out of range \"";
inline constexpr const char* ERR_BAD_QUOTE = "Error in input: text without closing quote (value ";
inline constexpr const char* ERR_TEXT_LONG = "Error in input: text longer than 80 characters (value ";
inline constexpr const char* ERR_EOF = "Error in input: end of file before the last profile line!";
inline constexpr const char* ERR_NEG_ZREC = "Error: negative receiver depth!";
inline constexpr const char* ERR_NZREC_MAX = "Error: too many receiver depths!";
inline constexpr const char* ERR_NT_MAX = "Error: max. no of time samples (2048) exceeded!";
inline constexpr const char* ERR_NPROF = "Error: wrong no of profile lines (nprof <= 0)!";
inline constexpr const char* ERR_INPUT_IS_DIR = "Error: the input file is a directory: ";
inline constexpr const char* ERR_READ_INPUT = "Error: cannot read input file: ";
inline constexpr const char* ERR_TWINDOW_RANGE =
    "Error in input: time window out of range (time or frequency step not representable)!";
inline constexpr const char* ERR_RHEOLOGY_RANGE =
    "Error in input: time window too short for the viscosities (or viscosities too large): the "
    "complex shear modulus of a model layer overflows at the complex frequencies of the run!";
inline constexpr const char* ERR_BUOYANCY_GROWTH =
    "Error in input: gravity factor too large for the layer model: the buoyancy modes of a layer "
    "grow beyond exp(600) across it (gravity factor x rho g/K x thickness)!";
inline constexpr const char* ERR_VPVS_EXTREME =
    "Error in input: vp/vs above 1e6 (la/mu above 1e12): the shear terms of the propagators "
    "vanish in rounding!";
inline constexpr const char* ERR_MODULI_CONTRAST =
    "Error in input: at the complex frequencies of the run the moduli of two model layers differ "
    "by more than a factor 1e100 (a transient or relaxed modulus far below the others): the "
    "propagators overflow!";
inline constexpr const char* ERR_PARAM_CONTRAST =
    "Error in input: la, mu or rho of two model layers differ by more than a factor 1e100: the "
    "propagators overflow!";
inline constexpr const char* ERR_BUOYANCY_CONTRAST =
    "Error in input: with gravity the buoyancy wavenumbers rho g/K of two model layers may "
    "differ by a factor 1e6 at most (the gravity terms of the weaker layer are lost in "
    "rounding)!";
inline constexpr const char* WITH_MODEL_LAYER = "  with model layer ";
inline constexpr const char* WITH_MODEL_LAYERS = "  with model layers ";
inline constexpr const char* ERR_DEPTH_RANGE =
    "Error in input: depth beyond the Earth's radius (6371 km)!";
inline constexpr const char* ERR_DISTANCE_STEPS =
    "Error in input: distance steps vanish in rounding (sampling ratio too large or range too small)!";
inline constexpr const char* ERR_NEG_PROFILE_DEPTH = "Error in input: negative depth of a profile point!";
inline constexpr const char* ERR_MODEL_NOT_FINITE =
    "Error: the layer model holds values that are not finite numbers (profile values too large)!";
inline constexpr const char* AT_MODEL_LAYER = "  at model layer ";
inline constexpr const char* ERR_DISTANCE_RANGE =
    "Error in input: distance beyond half the Earth's circumference (20015 km)!";
inline constexpr const char* ERR_DENSITY = "Error in input: density must be positive!";
inline constexpr const char* ERR_FLUID_LAYER =
    "Error in input: fluid layer (vs = 0 down to the next profile point or in the half-space); "
    "the propagators need mu > 0 in every model layer!";
inline constexpr const char* ERR_SOURCE_AT_RECEIVER =
    "Error in input: a source depth equals a receiver depth at distance 0 in a viscoelastic "
    "layer (closer than 1e-6 m: the half-space solution is singular at the source)!";
inline constexpr const char* ERR_NO_LENGTH_SCALE =
    "Error in input: no length scale for the wavenumber integration: a receiver depth within "
    "1e-5 m of a source depth, the first distance below 1e-5 m and no distance step of 2e-6 m "
    "(smoothing length below 1e-6 m)!";
inline constexpr const char* AT_SOURCE_POINT = "  at source depth ";
inline constexpr const char* AT_RECEIVER_POINT = " m, receiver depth ";
inline constexpr const char* AT_INPUT_LINE = "  at input line ";
inline constexpr const char* AFTER_INPUT_LINE = "  expected: ";

// ---- output files ---------------------------------------------------------------------------
inline constexpr const char* ERR_CREATE_OUTPUT = "Error: cannot create output file: ";
inline constexpr const char* ERR_WRITE_OUTPUT = "Error: cannot write output file: ";
inline constexpr const char* ERR_UNEXPECTED = "Error: unexpected failure: ";
inline constexpr const char* ERR_MPI_MESSAGE_SIZE =
    "Error: the results of one unit exceed 2 GB and cannot be sent to rank 0 (use fewer "
    "distances or time samples per run)";
inline constexpr const char* UNKNOWN_EXCEPTION = "an exception of unknown type";
inline constexpr const char* ERR_UNIT_BYTES =
    "Error: unexpected failure: the results of a unit arrived incomplete or damaged";
inline constexpr const char* ERR_NONFINITE_RESULT =
    "Error: the computation gave values that are not finite numbers (NaN or Infinity)!";
inline constexpr const char* AT_SOURCE_DEPTH = "  at the source depth [m]: ";

// ---- resumed runs (--resume) and the lock of the output folder --------------------------------
// " Resuming: kept K of N units (receiver depth, source depth), complete in the output files;
// M left to compute"
inline constexpr const char* RESUME_KEPT = " Resuming: kept ";
inline constexpr const char* RESUME_KEPT_OF = " of ";
inline constexpr const char* RESUME_KEPT_UNITS =
    " units (receiver depth, source depth), complete in the output files; ";
inline constexpr const char* RESUME_KEPT_COMPUTED = " left to compute";
// followed by the file name and RESUME_LIMITING_TAIL
inline constexpr const char* RESUME_LIMITING = "  (the fewest complete units are in ";
inline constexpr const char* RESUME_LIMITING_TAIL =
    "; the later units of the other files are computed again)";
// " Nothing to do: the output files hold all N units of this run."
inline constexpr const char* RESUME_NOTHING = " Nothing to do: the output files hold all ";
inline constexpr const char* RESUME_NOTHING_TAIL = " units of this run.";
inline constexpr const char* RESUME_NO_RECORD =
    " Note: no lock file with the stopped run's mode, accuracy, gravity factor and water load; "
    "the files are taken to be of this input as far as their headers show";
// "Error: cannot resume: FILE: WHAT"
inline constexpr const char* ERR_RESUME = "Error: cannot resume: ";
inline constexpr const char* RESUME_MISSING = "missing, while other output files hold results";
inline constexpr const char* RESUME_NO_RUN =
    "missing, and so is every other output file of this input: there is no run to resume";
inline constexpr const char* RESUME_NOT_REGULAR = "not a regular file";
inline constexpr const char* RESUME_UNREADABLE = "cannot be read";
inline constexpr const char* RESUME_HEADER_CUT =
    "its header is incomplete, while other output files hold results";
// "header line N differs from this input's:" + the two lines
inline constexpr const char* RESUME_HEADER_LINE = "header line ";
inline constexpr const char* RESUME_DIFFERS = " differs from this input's:";
inline constexpr const char* RESUME_IN_FILE = "\n  in the file: ";
inline constexpr const char* RESUME_THIS_INPUT = "\n  this input:  ";
// "the run record differs from this input's: nr is 4 in the file, 5 for this input"
inline constexpr const char* RESUME_RUN_RECORD = "the run record differs from this input's: ";
// "model layer 2 differs from this input's: mu is ... in the file, ... for this input"
inline constexpr const char* RESUME_LAYER_RECORD = "model layer ";
inline constexpr const char* RESUME_IS = " is ";
inline constexpr const char* RESUME_IN_THE_FILE = " in the file, ";
inline constexpr const char* RESUME_FOR_THIS_INPUT = " for this input";
// "the receiver record of receiver depth 1000 m differs from this input's"
inline constexpr const char* RESUME_RECEIVER_RECORD = "the receiver record of receiver depth ";
// "the source record of receiver depth 0 m, source depth 5000 m differs from this input's"
inline constexpr const char* RESUME_SOURCE_RECORD = "the source record of receiver depth ";
inline constexpr const char* RESUME_SOURCE_DEPTH = " m, source depth ";
inline constexpr const char* RESUME_RECORD_DIFFERS = " m differs from this input's";
inline constexpr const char* RESUME_AFTER_LAST = "bytes after the last unit of the run";
// "line 40 (block of the 2. source depth) is not what this run writes:" + the two lines, or
// "... differs from the same numbers in grnfun.all:"
inline constexpr const char* RESUME_LINE = "line ";
inline constexpr const char* RESUME_BLOCK = " (block of the ";
inline constexpr const char* RESUME_BLOCK_TAIL = ". source depth)";
inline constexpr const char* RESUME_NOT_WRITTEN = " is not a line this run writes";
inline constexpr const char* RESUME_NOT_AS_COLLECTION =
    " differs from the same numbers in the collection file:";
inline constexpr const char* RESUME_TEXT_AFTER = "text after the block of the last source depth";
// lock file record: "the stopped run had accuracy 0.01, this input has accuracy 0.05"
inline constexpr const char* RESUME_RECORD_HAD = "the stopped run had ";
inline constexpr const char* RESUME_RECORD_HAS = ", this input has ";
inline constexpr const char* RESUME_NOT_A_LOCK = "not a lock file of TIRAX";
inline constexpr const char* ERR_CUT_OUTPUT = "Error: cannot cut output file: ";
// lock file of the output folder
inline constexpr const char* LOCK_FILE_NAME = "tirax.lock";
inline constexpr const char* LOCK_TITLE =
    "TIRAX lock: a run writes the output files of this folder, or was stopped while it did "
    "(tirax --resume continues it)";
inline constexpr const char* LOCK_PROCESS = "process ";
inline constexpr const char* LOCK_ON_HOST = " on host ";
inline constexpr const char* ERR_LOCKED =
    "Error: another run of TIRAX is writing the output files of this folder (lock file ";
inline constexpr const char* ERR_LOCKED_BY = ", held by ";
inline constexpr const char* LOCK_UNSUPPORTED =
    " Note: the file system of the output folder cannot lock files: make sure that no other run "
    "writes into it at the same time (lock file ";

// ---- fatal numerical errors ---------------------------------------------------------------
inline constexpr const char* ERR_CDC3D0_Z = " Error in cdc3d0: positive z is given!";
inline constexpr const char* ERR_CDC3D0_RETURN = " Error in tixwvint: anormal return from cdc3d0!";
inline constexpr const char* ERR_NT_BUFFER = " Error in tixspec: too many time samples (max. 2048)!";

// ---- numerical warnings (each adds 1 to nwarn) -----------------------------------------------
inline constexpr const char* WARN_TIXSPEC_ACC = " Warning in tixspec: required acc. not satisfied!";
inline constexpr const char* WARN_TIXWVINT_CUT =
    " Warning in tixwvint: integration cut at the sample limit before convergence!";
inline constexpr const char* WARN_NFMAX_HEAD = "  Warning in kospectra: nfmax (=";
inline constexpr const char* WARN_NFMAX_TAIL = ") may be insufficient!";
inline constexpr const char* WARN_KOGMATIV = "warning in kogmativ: anormal exit from cdgemp!";
inline constexpr const char* WARN_KOGPSV = "warning in kogpsv: anormal exit from cdgemp!";
inline constexpr const char* WARN_KOGREF = "warning in kogpsv: anormal exit from gemp!";
inline constexpr const char* WARN_TIXSH = "warning in tixsh: anormal exit from cdgemp!";

// ---- programming errors (never reached by the program's own calls) --------------------------
inline constexpr const char* ERR_KOGHASK_ORDER = "error in koghask: m schould be 2!";
inline constexpr const char* ERR_BESSJ_ORDER = "bad argument n in bessj";

// ---- developer tool tirax-kernel ----------------------------------------------------------
inline constexpr const char* KERNEL_TOOL_USAGE =
    "usage: tirax-kernel INPUT ZREC_KM ZS_KM S_RE S_IM [--elastic] K1 [K2 ...]  (k in 1/m, > 0)";

}  // namespace tirax::msg

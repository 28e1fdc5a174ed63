// The audio callback must never wait on the system: no heap, no lock, no system
// call. This file replaces the allocator and the mutex entry points of the whole
// test program with counting versions, and runs the callback once more inside a
// child process in which any system call is fatal.
//
// A sanitizer that keeps its own heap (AddressSanitizer, ThreadSanitizer,
// MemorySanitizer) replaces the same entry points; counting versions here would
// take over from its own and leave the heap unchecked. In such a build the
// counting is left out and only the system-call check runs.

#include "processor/ZavaProcessor.h"
#include "TestSupport.h"

#include <dlfcn.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <limits>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    #define VAV_SANITIZER_OWNS_THE_HEAP 1
#elif defined(__has_feature)
    #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
        // These tests need an #if of their own: a preprocessor that does not know __has_feature
        // could not parse them as part of the condition above.
        #define VAV_SANITIZER_OWNS_THE_HEAP 1
    #endif
#endif

#ifndef VAV_SANITIZER_OWNS_THE_HEAP
    // Defined in every build, so the code below can test the value with a plain #if.
    #define VAV_SANITIZER_OWNS_THE_HEAP 0
#endif

#if ! VAV_SANITIZER_OWNS_THE_HEAP

extern "C"
{
    // glibc's own names for the allocator. The replacements below forward to them directly;
    // looking up the originals with dlsym() could itself allocate and end up back in the
    // replacement.
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);
}

namespace
{
    // Per thread, so work on other threads of the test program is not blamed on the callback. The
    // counters are shared and therefore atomic.
    thread_local bool watching = false;
    std::atomic<int> allocations { 0 };
    std::atomic<int> locks { 0 };

    // Runs inside malloc() and free(), so it must neither allocate nor lock itself.
    void noteAllocation() noexcept
    {
        if (watching)
            allocations.fetch_add (1);
    }

    void noteLock() noexcept
    {
        if (watching)
            locks.fetch_add (1);
    }

    template <typename Function>
    Function findNext (const char* name)
    {
        // RTLD_NEXT searches the libraries after this program, which skips the replacements below.
        // A plain lookup by name could find the replacement, which would then call itself forever.
        return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
    }

    using MutexFunction = int (*) (pthread_mutex_t*);
    using RwLockFunction = int (*) (pthread_rwlock_t*);

    // Looked up before main, while nothing is watched.
    const MutexFunction realMutexLock = findNext<MutexFunction> ("pthread_mutex_lock");
    const MutexFunction realMutexTryLock = findNext<MutexFunction> ("pthread_mutex_trylock");
    const RwLockFunction realReadLock = findNext<RwLockFunction> ("pthread_rwlock_rdlock");
    const RwLockFunction realWriteLock = findNext<RwLockFunction> ("pthread_rwlock_wrlock");
}

//==============================================================================
extern "C"
{
    void* malloc (size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* block, size_t size)
    {
        noteAllocation();
        return __libc_realloc (block, size);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        noteAllocation();
        // memalign takes the same arguments in the same order, so both aligned variants can share
        // it.
        return __libc_memalign (alignment, size);
    }

    void* memalign (size_t alignment, size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        noteAllocation();
        *result = __libc_memalign (alignment, size);
        // Reports failure through the return value. A null block for size 0 is allowed and counts
        // as success.
        return *result != nullptr || size == 0 ? 0 : ENOMEM;
    }

    void free (void* block)
    {
        // Freeing null does nothing and is not counted. A real free counts as an allocation event,
        // because returning memory enters the allocator too.
        if (block != nullptr)
            noteAllocation();

        __libc_free (block);
    }

    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        // Only taking a mutex is counted. pthread_mutex_unlock is not replaced, so a lock and
        // unlock pair adds one.
        noteLock();
        return realMutexLock (mutex);
    }

    int pthread_mutex_trylock (pthread_mutex_t* mutex)
    {
        // A try-lock does not wait, yet it is counted like a lock: the callback is expected to
        // touch no mutex at all.
        noteLock();
        return realMutexTryLock (mutex);
    }

    int pthread_rwlock_rdlock (pthread_rwlock_t* lock)
    {
        noteLock();
        return realReadLock (lock);
    }

    int pthread_rwlock_wrlock (pthread_rwlock_t* lock)
    {
        noteLock();
        return realWriteLock (lock);
    }
}

// operator new and delete end in malloc and free above, but libstdc++ may be
// built to bypass them, so they are counted themselves as well.
void* operator new (size_t size)
{
    noteAllocation();

    // Goes to the C library directly, not through the malloc above, so one new adds exactly one.
    // Size 0 becomes 1 because new must not return null.
    if (auto* block = __libc_malloc (size == 0 ? 1 : size))
        return block;

    throw std::bad_alloc();
}

// Forwards without counting, as the plain form already does. The array and sized forms of delete
// do the same.
void* operator new[] (size_t size) { return operator new (size); }
// The nothrow forms hand a failed allocation back as null instead of throwing.
void* operator new (size_t size, const std::nothrow_t&) noexcept { noteAllocation(); return __libc_malloc (size == 0 ? 1 : size); }
void* operator new[] (size_t size, const std::nothrow_t&) noexcept { noteAllocation(); return __libc_malloc (size == 0 ? 1 : size); }
void operator delete (void* block) noexcept { if (block != nullptr) noteAllocation(); __libc_free (block); }
void operator delete[] (void* block) noexcept { operator delete (block); }
void operator delete (void* block, size_t) noexcept { operator delete (block); }
void operator delete[] (void* block, size_t) noexcept { operator delete (block); }

#endif

//==============================================================================
namespace
{
    struct Scenario
    {
        const char* name;
        int mainChannels;
        int sidechainChannels; // 0: bus disabled
        int blockSize;
        bool badSamples;
    };

    // Block sizes range from 512 down to a single sample and include 33, which no power of two
    // divides. The last entry is the one that feeds NaN and infinity.
    const Scenario scenarios[] = {
        { "stereo, 512", 2, 0, 512, false },
        { "stereo, 48", 2, 0, 48, false },
        { "stereo, 1", 2, 0, 1, false },
        { "mono, 64", 1, 0, 64, false },
        { "stereo with stereo sidechain, 512", 2, 2, 512, false },
        { "mono with mono sidechain, 33", 1, 1, 33, false },
        { "stereo, non-finite input", 2, 2, 128, true },
    };

    /** A processor with the scenario's layout, prepared, and a block to feed it. */
    class CallbackRig
    {
    public:
        explicit CallbackRig (const Scenario& s)
        {
            // Starts from the processor's own layout and changes the buses: input 0 and output 0
            // are the main signal, input 1 is the sidechain.
            auto layout = processor.getBusesLayout();
            const auto mainSet = juce::AudioChannelSet::canonicalChannelSet (s.mainChannels);
            layout.inputBuses.getReference (0) = mainSet;
            layout.outputBuses.getReference (0) = mainSet;
            layout.inputBuses.getReference (1) = s.sidechainChannels > 0 ? juce::AudioChannelSet::canonicalChannelSet (s.sidechainChannels)
                                                                          : juce::AudioChannelSet::disabled();
            // Kept in a member because a fatal assertion cannot be used in a constructor. Each
            // test checks it before running, since a refused layout would mean testing something
            // other than the scenario.
            layoutAccepted = processor.setBusesLayout (layout);

            // Both switches are turned to the top of their normalised range before preparing.
            processor.parameters.getParameter (ParameterIds::sidechain)->setValueNotifyingHost (1.0f);
            processor.parameters.getParameter (ParameterIds::music)->setValueNotifyingHost (1.0f);
            processor.prepareToPlay (48000.0, s.blockSize);

            // Input and output share one buffer, so it needs the larger of the two channel counts.
            // With stereo main and stereo sidechain that is 4 inputs against 2 outputs, so 4
            // channels.
            buffer.setSize (juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), s.blockSize);
            badSamples = s.badSamples;
        }

        /** The audio callback, over and over, with fresh input each time. */
        void run (int numBlocks)
        {
            for (int block = 0; block < numBlocks; ++block)
            {
                for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                {
                    auto* data = buffer.getWritePointer (channel);

                    // Continues from sampleCount, so the sine runs on smoothly across blocks. The
                    // input is rewritten each time because processBlock() works in place.
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        data[i] = 0.1f * std::sin ((float) (sampleCount + i) * 0.05f * (float) (channel + 1));

                    // Spoils the middle sample of blocks 1, 4, 7 and so on, with NaN on even
                    // channels and infinity on odd ones. The two blocks in between have finite
                    // input again, so the run also covers what follows a bad block.
                    if (badSamples && block % 3 == 1)
                        data[buffer.getNumSamples() / 2] = channel % 2 == 0 ? std::numeric_limits<float>::quiet_NaN()
                                                                            : std::numeric_limits<float>::infinity();
                }

                processor.processBlock (buffer, midi);
                sampleCount += buffer.getNumSamples();
            }
        }

        ZavaProcessor processor;
        juce::AudioBuffer<float> buffer;
        juce::MidiBuffer midi;
        bool layoutAccepted = false;
        bool badSamples = false;
        int64_t sampleCount = 0;
    };

    /** Any system call but exit kills the calling process from here on. */
    bool forbidSystemCalls()
    {
        // Loads the number of the system call and compares it. On a match the jump falls through
        // to the ALLOW behind it, otherwise it skips that one instruction. Whatever matches
        // neither exit call reaches the last line and kills the process.
        sock_filter filter[] = {
            BPF_STMT (BPF_LD | BPF_W | BPF_ABS, (unsigned int) offsetof (seccomp_data, nr)),
            BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, (unsigned int) SYS_exit_group, 0, 1),
            BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, (unsigned int) SYS_exit, 0, 1),
            BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        };

        sock_fprog program { (unsigned short) (sizeof (filter) / sizeof (filter[0])), filter };

        // The order matters: without the no-new-privileges flag the kernel refuses a filter from
        // an unprivileged process. There is no way back afterwards, so this belongs in a child
        // process.
        return prctl (PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
               && prctl (PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
    }
}

TEST (RealtimeSafety, TheCountersSeeWhatTheyShould)
{
#if VAV_SANITIZER_OWNS_THE_HEAP
    GTEST_SKIP() << "the sanitizer keeps the heap and the locks in this build";
#else
    // Without this, a silent count of zero would prove nothing.
    watching = true;
    // new, delete, malloc and free add one each, which makes the 4 expected below.
    auto* block = new int (3);
    delete block;
    void* raw = std::malloc (16);
    std::free (raw);
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_mutex_lock (&mutex);
    pthread_mutex_unlock (&mutex);
    watching = false;

    // Read after watching has ended, so the assertions' own allocations stay out. exchange (0)
    // also clears the counters.
    EXPECT_GE (allocations.exchange (0), 4);
    EXPECT_EQ (locks.exchange (0), 1);
#endif
}

TEST (RealtimeSafety, ProcessBlockAllocatesNothingAndLocksNothing)
{
#if VAV_SANITIZER_OWNS_THE_HEAP
    GTEST_SKIP() << "the sanitizer keeps the heap and the locks in this build";
#else
    for (const auto& s : scenarios)
    {
        // Built before watching starts, because constructing and preparing the processor may
        // allocate.
        CallbackRig rig (s);
        ASSERT_TRUE (rig.layoutAccepted) << s.name;

        allocations = 0;
        locks = 0;
        // Watching covers nothing but the 200 blocks. The first block is included, so memory
        // fetched lazily on first use would be counted too.
        watching = true;
        rig.run (200);
        watching = false;

        EXPECT_EQ (allocations.load(), 0) << s.name;
        EXPECT_EQ (locks.load(), 0) << s.name;
    }
#endif
}

TEST (RealtimeSafety, ProcessBlockMakesNoSystemCall)
{
    for (const auto& s : scenarios)
    {
        CallbackRig rig (s);
        ASSERT_TRUE (rig.layoutAccepted) << s.name;

        // The child inherits the prepared rig, so no setup is left to do once system calls are
        // forbidden.
        const auto child = fork();
        ASSERT_GE (child, 0);

        if (child == 0)
        {
            // Exit code 2 tells the parent that the filter could not be installed. The raw call
            // skips exit handlers and destructors, which belong to the parent's test run.
            if (! forbidSystemCalls())
                syscall (SYS_exit_group, 2);

            rig.run (200);
            syscall (SYS_exit_group, 0);
        }

        int status = 0;
        ASSERT_EQ (waitpid (child, &status, 0), child);

        // Checked first, so that a system without such filters skips the test instead of failing
        // it.
        if (WIFEXITED (status) && WEXITSTATUS (status) == 2)
            GTEST_SKIP() << "this system does not let a process restrict its own system calls";

        // Exit code 0 means that all 200 blocks ran. A child killed by the filter never gets to
        // exit and shows up as stopped by a signal in the other branch.
        if (WIFEXITED (status))
            EXPECT_EQ (WEXITSTATUS (status), 0) << s.name;
        else
            ADD_FAILURE() << s.name << ": stopped by signal " << WTERMSIG (status) << " (a system call)";
    }
}

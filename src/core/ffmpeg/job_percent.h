#pragma once

#include <QList>

// The overall percentage of a job of one or more FFmpeg steps, from the output times the steps
// report. It only ever grows while the job runs, stays within 1..99 until the job has really
// ended (100 is the caller's to show), and gives each step its share of the bar.
class JobPercent {
public:
    // One step's weight: its share of the job's time (relative to the others) and the output
    // length it writes (0 or less: the job's target length).
    struct Step {
        double share = 1.0;
        double output_seconds = 0.0;
    };

    // A new job: `total_steps` equal steps (at least 1 is used) and the expected output length
    // in seconds (0, negative or not a number: unknown, the length is then guessed from the
    // times seen).
    void start_job(int total_steps, double target_duration);
    // A new job of steps with their own shares and lengths.
    void start_job(const QList<Step> &steps, double target_duration);
    // The steps after the current one are replaced (a skipped step changed the rest of the job);
    // the bar keeps what it shows.
    void replace_rest(const QList<Step> &rest);
    // Step `index` (0-based) starts; returns the percentage to show.
    int start_step(int index);
    // The current step ended well; the bar stands at least at its end.
    void step_done();
    // An output time (seconds) read from the current step; returns the percentage to show.
    int at_output_time(double seconds);

    int percent() const { return _percent; }
    int total_steps() const { return int(_steps.size()); }

private:
    double _before(int index) const;   // sum of the shares of the steps before `index`
    double _total_share() const;

    QList<Step> _steps{Step{}};
    int _index = 0;
    double _target_duration = 0.0;
    double _peak_output_seconds = 0.0;
    int _percent = 0;
};

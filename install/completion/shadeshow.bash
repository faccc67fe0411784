# bash completion for shadeshow

_shadeshow()
{
    local cur=${COMP_WORDS[COMP_CWORD]} option=
    ((COMP_CWORD > 0)) && option=${COMP_WORDS[COMP_CWORD - 1]}
    # bash splits --name=value into three words, the '=' one of them.
    if [[ $cur == = ]]; then
        cur=
    elif [[ $option == = ]] && ((COMP_CWORD > 1)); then
        option=${COMP_WORDS[COMP_CWORD - 2]}
    fi
    local values=
    case $option in
    --size) values='auto fit 80x50 200x60' ;;
    --cells) values='shade half' ;;
    --colors) values='auto 16 truecolor' ;;
    --console) values='auto vt classic' ;;
    --threads) values='1 2 3 4' ;;
    --max-fps) values='0 30 60 120' ;;
    --fps) values='10 25 30 50 60' ;;
    --cell-pixels) values='8x16 12x24 16x32' ;;
    --replay) values='0 1 5 30' ;;
    --show) values='tour orrery' ;;
    --snapshot | --from | --to | --loop) return ;;
    --content | --record | --video | --wav)
        compopt -o filenames
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        return
        ;;
    --out)
        compopt -o filenames
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
        return
        ;;
    esac
    if [[ -z $values ]]; then
        values='--size --cells --colors --console --show --shows --content --chapters --from --loop --replay --watch --quiet --threads
            --max-fps --snapshot --out --bench --record --video --fps --cell-pixels --to --wav --help --version'
    fi
    mapfile -t COMPREPLY < <(compgen -W "$values" -- "$cur")
}
complete -F _shadeshow shadeshow

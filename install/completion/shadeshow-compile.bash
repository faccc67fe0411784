# bash completion for shadeshow-compile: [--watch] SCENE SCORE OUTPUT, or one of its options

_shadeshow_compile()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    if ((COMP_CWORD == 1)) && [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W '--help --version --watch' -- "$cur")
        return
    fi
    local last=3
    [[ ${COMP_WORDS[1]} == --watch ]] && last=4
    ((COMP_CWORD <= last)) || return
    compopt -o filenames
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}
complete -F _shadeshow_compile shadeshow-compile
